/*
 * Moves a parameter set between memory and a text file. Reading takes the whole file into memory
 * before the set parses it, and writing goes through an atomic writer whose Commit decides the
 * outcome.
 */
#include "setup/CSetTextFile.h"

#include <sstream>

#include "parameters/CParameters.h"
#include "platform/AtomicFileWriter.h"
#include "platform/RegularFileReader.h"

CSetTextFile::Load CSetTextFile::Read(const std::string& path, CParameters& set, std::string* reason) {
  platform::RegularFileReader file;
  const platform::RegularFileReader::Result result = file.Read(path);
  // Filled in before the result is examined, so that both failure returns below carry it.
  if (reason) *reason = file.Reason();
  if (result == platform::RegularFileReader::Result::kCannotOpen) return Load::kCannotOpen;
  if (result != platform::RegularFileReader::Result::kRead) return Load::kCannotRead;
  // A line the reader cannot place is said and passed over; the rest is read.
  std::istringstream archive(file.TakeBytes());
  // The set is first touched here, after every failure return, which is what leaves it unchanged
  // when the file cannot be read.
  set.ReadSetText(archive);
  return Load::kLoaded;
}

bool CSetTextFile::Write(const std::string& path, const CParameters& set, bool shortForm) {
  std::error_code ignored;
  return Write(path, set, shortForm, ignored);
}

bool CSetTextFile::Write(const std::string& path, const CParameters& set, bool shortForm, std::error_code& error) {
  platform::AtomicFileWriter file;
  if (!file.Open(path)) {
    error = file.Error();
    return false;
  }
  set.WriteSetText(file, shortForm);
  // Nothing counts as written until Commit succeeds; its result is the answer, and error is
  // assigned on either outcome.
  const bool written = file.Commit();
  error = file.Error();
  return written;
}
