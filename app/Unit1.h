// The text-joining tool's one form: the dialog's logic, the settings file and
// the two joins. The window system sits underneath in TForm (platform/Form.h);
// everything the tool decides is here, so that tests can run it in-process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ExData.h"
#include "platform/Form.h"

class TForm1 : public TForm {
 public:
  // programPath: the program file's full path; params: the command-line
  // parameters after the program name (only the first one counts).
  TForm1(std::u16string programPath, std::vector<std::u16string> params);

  std::u16string AppPath;          // folder of the program file, with its trailing delimiter
  std::u16string DatFile;          // the settings file: the program's path with the extension ".dat"
  bool OKflag = false;             // true after OK, false at show and after Cancel
  int32_t rm = 0;                  // reading order of mode "1": 0 left to right, any other top to bottom
  std::u16string sp;               // separator put between two joined texts
  std::unique_ptr<TExData> Store;  // the run's store: created at show, freed at close

  // The whole run: reads the settings and the exchange file, then joins
  // (modes "1" and "2", which close the form) or prepares the dialog ("3").
  // Modes "1" and "2" leave an exchange file that exists but cannot be read
  // as it is. Running out of memory ends the run with the exchange file as
  // the host wrote it. Failures are reported to the form (ReportFailure).
  void FormShow() override;
  // Frees the store and writes the settings file, whichever way the form
  // closes; reports a settings file that could not be written, and leaves
  // one that could not be read at show as it is (reported again).
  void FormClose() override;
  void Button1Click() override;  // OK: takes the reading order and separator from the controls
  void Button2Click() override;  // Cancel: keeps the values read at show

  // Sets left/top 50, rm 0 and an empty separator, then applies the settings
  // file's lines where it exists and can be read (blanks stripped from the
  // separator, lines after the fourth ignored). One that exists but cannot be
  // read (no access, a read error) is reported; the run keeps the defaults.
  void OpenDatFile();
  // Writes left, top, rm and the separator as four lines (UTF-8 with a
  // byte-order mark, CR LF), replacing the file whole or not at all: true when
  // written. A file that was cut off while written in place is emptied (the
  // defaults), or deleted when even that fails.
  bool SaveDatFile();

  // Mode "1": joins every text in reading order, up to 128 UTF-16 units, into
  // the first one; writes the exchange file and closes the form.
  void JoinRange();
  // Mode "2": joins exactly two texts in the host's order; writes the exchange
  // file ("hq" when there is nothing to join) and closes the form.
  void JoinPair();

 private:
  void ShowAndRun();
  std::u16string ExchangePath() const;
  // Writes the command buffer over the exchange file; reports it when the
  // file could not take the whole answer.
  void SaveAnswer();

  std::u16string programPath_;
  bool datUnreadable_ = false;  // the settings file is there but could not be read
  std::vector<std::u16string> params_;
};

// Positions ordered by key, largest first, in exactly the permutation of the
// selection sort of the joins (equal keys do not keep their order). Returns the
// text index at each position. O(n log n).
std::vector<int32_t> SortIndexByKeyDescending(std::vector<double> keys);
