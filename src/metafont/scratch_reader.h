// Reading the scratch file back: blank-, tab-, CR- and LF-separated number
// tokens taken straight from the file's chunks. A token that is not a
// number, or a token missing at the end of the file, is run-time error 106.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "metafont/records.h"
#include "system/files.h"
#include "system/limits.h"

namespace korvel {

class ScratchReader : public RecordReader {
 public:
  // The buffer is left uninitialised: only bytes read into it are used.
  explicit ScratchReader(const std::string& name) : file_(name), buffer_(new char[kScratchChunkSize]) {}

  // An optional sign and decimal digits.
  int64_t ReadInteger() override;
  // An optional sign, digits, an optional "." with digits, an optional
  // exponent.
  double ReadReal() override;
  // count reals in a row, as count calls of ReadReal read them.
  void ReadReals(double* values, size_t count) override;
  void Close() override { file_.Close(); }

 private:
  std::string_view NextToken();
  bool ReadShortInteger(double& value);
  double ReadAnyReal();
  bool Fill();

  InputFile file_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
};

// The syntax checks of the two token kinds, locale-free.
bool ParseIntegerToken(std::string_view token, int64_t& value);
bool ParseRealToken(std::string_view token, double& value);

}  // namespace korvel
