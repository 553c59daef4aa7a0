// The file a worksheet is written into until it is whole. A worksheet bound
// for a file name is written to a temporary file in the same folder
// (.NAME.xnv2wk1-XXXXXX) and takes the name only once it is complete and its
// data is on the disk, so that no ending of the program, not even SIGKILL or
// a power loss, leaves a partial worksheet under that name, and a worksheet
// that was there before stays until then. A worksheet for standard output
// ("-") is written to a temporary file in $TMPDIR whose name carries the
// program's name and process id, and copied out once complete. A device, a
// named pipe or a folder given as the name is written to (or refused) as
// itself: there is nothing to rename.
//
// Every writer of worksheets uses it the same way: OutputFile out(name);
// write to out.path(); then out.commit(), or out.discard() (which the
// destructor does for a file never committed).
#pragma once

#include <string>

namespace xnv2wk1 {

class OutputFile {
 public:
  // Makes the temporary file for the worksheet named final_name. On failure
  // ok() is false and error() holds errno.
  explicit OutputFile(std::string final_name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

  // Where the worksheet is written: the temporary file, or the final name
  // itself when it is direct().
  const std::string& path() const { return path_; }
  // A device, named pipe or folder written to under its own name.
  bool direct() const { return direct_; }
  // A worksheet under the final name is replaced by commit().
  bool replaces() const { return replaces_; }

  // Puts the complete worksheet's data on the disk and lets go of the
  // file, for a worksheet whose commit() waits for others (the parts of a
  // split table); nothing for standard output or a direct() name. 0, or
  // the errno of what failed.
  int seal();
  // Puts the complete worksheet in place: its data to the disk (unless
  // sealed), then the rename over the final name (or the copy to standard
  // output). 0, or the errno of what failed; the temporary file is gone
  // either way.
  int commit();
  // Removes the temporary file; the final name is left as it was.
  void discard();

 private:
  void remove_temporary();

  std::string final_;   // as given ("-": standard output)
  std::string target_;  // the file renamed over: final_, or what a link names
  std::string path_;
  std::string folder_;  // target_'s, synced after the rename
  // The folder the temporary file stands in, held open: a file that is not
  // put in place is removed from it also when the folder was moved.
  int folder_fd_ = -1;
  int fd_ = -1;  // the temporary file, open for its data's way to the disk
  int error_ = 0;
  bool direct_ = false;
  bool replaces_ = false;
  bool done_ = false;
  bool sealed_ = false;
};

}  // namespace xnv2wk1
