#include "files/output_file.h"

#include <cerrno>
#include <cstring>

#include "base/escape.h"
#include "base/fatal.h"

namespace lintora {

OutputFile::~OutputFile() { Discard(); }

void OutputFile::CannotOpen(int error) const {
  if (program_ == nullptr) Fatal("Couldn't open output file.\n");
  Fatal("%s: %s: cannot open: %s\n", program_, Printable(target_).c_str(), platform::ErrorText(error).c_str());
}

void OutputFile::CannotWrite(int error) const {
  if (program_ == nullptr) Fatal("Couldn't write output file.\n");
  Fatal("%s: %s: cannot write: %s\n", program_, Printable(target_).c_str(), platform::ErrorText(error).c_str());
}

bool OutputFile::OpenStandardOutputOrRefuse(const std::string& path) {
  if (path == "-") {
    target_ = "standard output";
    is_stdout_ = true;
    stream_ = stdout;
    return true;
  }
  target_ = path;
  if (path.empty()) CannotOpen(ENOENT);
  return false;
}

void OutputFile::Write(const void* data, std::size_t size) {
  if (size > 0 && std::fwrite(data, 1, size, stream_) != size) CannotWrite(errno);
}

void OutputFile::OpenInMemory(std::string* into) {
  memory_ = std::make_unique<platform::MemoryStream>();
  if (memory_->stream() == nullptr) CannotOpen(errno);
  stream_ = memory_->stream();
  memory_target_ = into;
}

void OutputFile::Commit() {
  if (memory_ != nullptr) {
    errno = 0;
    if (std::ferror(stream_)) CannotWrite(errno != 0 ? errno : EIO);
    *memory_target_ = memory_->Bytes();
    stream_ = nullptr;
    memory_.reset();
    return;
  }
  std::FILE* stream = stream_;
  errno = 0;
  bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
  int error = errno != 0 ? errno : EIO;
  if (is_stdout_) {
    stream_ = nullptr;
    if (!ok) CannotWrite(error);
    return;
  }
  if (ok && unnamed_ && !NameTemporary()) {
    ok = false;
    error = errno;
  }
  stream_ = nullptr;
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    Discard();
    CannotWrite(error);
  }
  if (!temporary_.empty()) PutInPlace();
  Discard();
}

void OutputFile::Discard() {
  if (memory_ == nullptr) return DiscardFile();
  stream_ = nullptr;
  memory_.reset();
}

}  // namespace lintora
