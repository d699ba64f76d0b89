#pragma once
// The published types of the serial port component and the line settings
// they add up to. Positions are fixed: settings files store them as numbers.
#include <cstdint>

namespace banvero {

enum TComPortNumber : int { pnCOM1, pnCOM2, pnCOM3, pnCOM4, pnCOM5, pnCOM6, pnCOM7, pnCOM8 };

enum TComPortBaudRate : int {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000,
};
inline constexpr int kBaudRateCount = 14;

enum TComPortDataBits : int { db5Bits, db6Bits, db7Bits, db8Bits };
enum TComPortStopBits : int { sb1Bits, sb1HalfBits, sb2Bits };
enum TComPortParity : int { ptNone, ptOdd, ptEven, ptMark, ptSpace };
enum TComPortHwHandshaking : int { hhNone, hhRTSCTS };
enum TComPortSwHandshaking : int { shNone, shXonXoff };

// Bit rate of a list position; 9600 outside the list.
int BaudRateValue(TComPortBaudRate rate);
// The list position of an exact bit rate, or false when the list lacks it.
bool BaudRateFromValue(int bitsPerSecond, TComPortBaudRate& rate);
// True for a position of the list (0..13), as "PortSpeed" stores it.
bool IsBaudRatePosition(int position);

// Everything a line needs to configure itself.
struct TLineSettings {
  int bitsPerSecond = 9600;
  TComPortDataBits dataBits = db8Bits;
  TComPortStopBits stopBits = sb1Bits;
  TComPortParity parity = ptNone;
  TComPortHwHandshaking hwHandshaking = hhNone;
  TComPortSwHandshaking swHandshaking = shNone;
  bool dtrOn = false;
  int inBufSize = 4096;  // for the XON limit
};

// Time one character takes on the line (start bit, data, parity, stop bits), in microseconds.
long CharacterMicroseconds(const TLineSettings& settings);

}  // namespace banvero
