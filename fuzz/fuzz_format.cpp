// format with records built from arbitrary bytes: any double as a creation
// time (NaN, infinities and subnormals included), texts of any bytes, app
// names present or not. It must not crash; every header carries a date of
// the form YYYY-MM-DDTHH:MM:SSZ; and when every text is UTF-8 so is the output.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "tools/format.h"

using namespace parlino;

namespace {

void violation(const char* why, const std::string& output) {
  std::fprintf(stderr, "%s:\n%s\n", why, output.c_str());
  std::abort();
}

bool isIsoDate(const std::string& date) {
  static const char shape[] = "dddd-dd-ddTdd:dd:ddZ";
  if (date.size() != sizeof shape - 1) return false;
  for (size_t i = 0; i < date.size(); ++i) {
    const bool ok = shape[i] == 'd' ? (date[i] >= '0' && date[i] <= '9') : date[i] == shape[i];
    if (!ok) return false;
  }
  return true;
}

double anyDouble(FuzzedDataProvider& bytes) {
  const uint64_t bits = bytes.ConsumeIntegral<uint64_t>();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider bytes(data, size);
  std::vector<Dictation> records(bytes.ConsumeIntegralInRange<size_t>(0, 8));
  bool allUtf8 = true;
  for (auto& record : records) {
    record.createdAt = anyDouble(bytes);
    record.id = bytes.ConsumeRandomLengthString(64);
    record.text = bytes.ConsumeRandomLengthString(512);
    if (bytes.ConsumeBool()) record.appName = bytes.ConsumeRandomLengthString(64);
    allUtf8 = allUtf8 && isValidUtf8(record.id) && isValidUtf8(record.text) &&
              (!record.appName || isValidUtf8(*record.appName));
  }

  const std::string output = format(records);
  if (records.empty() && output != "No dictations found.") violation("empty list", output);
  if (allUtf8 && !isValidUtf8(output)) violation("output is not UTF-8", output);
  for (const auto& record : records) {
    if (!isIsoDate(isoFormatter(record.createdAt))) {
      violation("not an ISO date", isoFormatter(record.createdAt));
    }
  }
  if (!records.empty()) {
    if (output.size() < 23 || output[0] != '[' || !isIsoDate(output.substr(1, 20))) {
      violation("no header first", output);
    }
  }
  return 0;
}
