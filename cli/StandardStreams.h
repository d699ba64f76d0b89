#pragma once
// The standard streams carry the tool's bytes unchanged on every platform:
// what `dump` or `encode` prints is the same file on Linux and Windows.

namespace banvero::cli {

// Called once, first thing in main().
void UseBinaryStandardStreams();

}  // namespace banvero::cli
