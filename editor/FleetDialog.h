#pragma once
// "Program Boards…" and "Synchronize Time on Boards…": the board list with a
// tick box per board and its groups; the chosen boards are served off the
// window's thread, and each board's result fills its row as it comes.
#include <QDialog>
#include <atomic>
#include <string>
#include <thread>

#include "device/fleet/FleetTransfer.h"
#include "editor/model/FleetChoice.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace banvero {

struct TFleetDialogJob {
  fleet::TFleetCommand command = fleet::TFleetCommand::Program;
  std::string boardList;     // the board list file
  std::string settingsFile;  // the transfer settings and the "Ports" section
  std::string sendFile;      // Program: the string file sent (a copy of the window's program)
  std::string loggedFile;    // Program: the file name the transfer log records; empty for an untitled program
};

class TFleetDialog : public QDialog {
  Q_OBJECT
 public:
  TFleetDialog(TFleetDialogJob job, QWidget* parent = nullptr);
  ~TFleetDialog() override;

  // True while boards are being served.
  bool Running() const { return running_; }
  const TFleetChoice& Choice() const { return choice_; }
  QTreeWidget* Table() const { return table_; }
  QPushButton* StartButton() const { return start_; }
  QComboBox* GroupBox() const { return groups_; }
  QLabel* StatusLabel() const { return status_; }

  // Serves the ticked boards; does nothing while running or with no board ticked.
  void StartTransfers();
  // COM numbers of the chosen boards checked against the settings, before any board is served.
  bool CheckPorts(const std::vector<fleet::TFleetBoard>& boards, std::string& error) const;

 public slots:
  // Closing waits until the boards being served are done: a transfer is never cut off.
  void reject() override;

 private:
  void Fill();
  void Refresh(int row);
  void SetRunning(bool running);
  void Finished(const fleet::TFleetResult& result);
  void OnItemChanged(QTreeWidgetItem* item, int column);

  TFleetDialogJob job_;
  TFleetChoice choice_;
  bool loaded_ = false;
  QTreeWidget* table_ = nullptr;
  QComboBox* groups_ = nullptr;
  QPushButton* checkGroup_ = nullptr;
  QPushButton* checkAll_ = nullptr;
  QPushButton* checkNone_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel* status_ = nullptr;
  bool running_ = false;
  bool filling_ = false;
  std::thread worker_;
};

}  // namespace banvero
