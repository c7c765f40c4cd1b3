// The files of a run: opening, reading, writing and closing, with the
// failures that a run must notice.
//
// A read fills what it can; the end of the file is no error, any other
// failed read throws IoFailure. Outputs throw IoFailure on any failed write
// or close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct File {
  int fd = -1;
  std::string name;
  // An input's read-ahead: bytes [ahead_next, ahead_end) of `ahead` come
  // next, so that row-sized reads cost no system call each.
  std::unique_ptr<uint8_t[]> ahead;
  size_t ahead_next = 0;
  size_t ahead_end = 0;

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
};

// Opens `name` for reading. A directory counts as a file that cannot be
// opened (EISDIR). Returns 0 or the error number.
int open_input(File& file, const std::string& name);

// Creates or empties `name` for writing. Returns 0 or the error number.
int create_output(File& file, const std::string& name);

// True when the existing file `name` is the open file `file` (same device
// and inode, links followed).
bool names_open_file(const std::string& name, const File& file);

// Reads up to `count` bytes at the current position into `buffer`; returns
// how many were read, fewer only at the end of the file. Throws IoFailure
// on a read error.
size_t read_input(File& file, void* buffer, size_t count);

// Writes `count` bytes at the current position, or at `position`.
void write_output(File& file, const void* data, size_t count);
void write_output_at(File& file, int64_t position, const void* data, size_t count);

// Closes the output, throwing IoFailure if the close fails.
void close_output(File& file);

// Closes the input; returns false if the close fails.
bool close_input(File& file);

// Removes an incomplete output, if it is a regular file, and closes it.
void discard_output(File& file);

// Size of a regular file, or -1 for anything else.
int64_t regular_file_size(const File& file);

// Low-level helpers for files a run handles itself (huecast's work file):
// transfer the whole count unless the end of the file or an error comes
// first. Return the number of bytes transferred and set `error` to the error
// number that stopped the transfer, or 0.
size_t read_fully(int fd, void* buffer, size_t count, int& error);
size_t write_fully(int fd, const void* data, size_t count, int& error);
