#pragma once
// Device description files: one line-oriented file per device, written by the
// script builder and read by its device editor, its device library and the
// analyzer. The lines look like XML elements but are scanned line by line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/device.h"

namespace plomar {

// Results of the writer and the readers.
inline constexpr int64_t kDeviceFileDone = 0;
inline constexpr int64_t kDeviceFileInvalidFormat = -2;  // "Invalid File Format"
inline constexpr int64_t kDeviceFileWriteError = -3;
inline constexpr int64_t kDeviceFileNotFound = -4;       // "File not found"
inline constexpr int64_t kDeviceFileReadError = -5;      // read failed part-way
inline constexpr int64_t kDeviceFileBadText = -6;        // a text the format cannot carry

// First line of every description file.
inline constexpr std::string_view kDeviceFileMarker = "<!-- Device/Product Description -->";

// Names, paths and other texts are written as they stand between double
// quotes; '&' and '<' are kept as they are, since neither reader decodes
// anything. A text is refused only where it would break a reader: a double
// quote (or the byte 0x94, which the analyzer reads as one), a line break, a
// key of the format such as "Name=" or "StartBit=" in any letter case
// ("DeviceID=", "StartAddress=" and "EndAddress=" hold one), or an element's
// tag such as "<Port". The problem in words ("a double quote"), or empty
// when the text can be carried.
std::string DeviceTextProblem(std::string_view text);
bool DeviceTextAllowed(std::string_view text);

// A text of a device that the file cannot carry, and where it stands.
struct DeviceTextRefusal {
  std::string device;   // the device's name
  std::string field;    // such as "Icon" or "Port 3 Name"
  std::string problem;  // DeviceTextProblem
};
std::vector<DeviceTextRefusal> DeviceTextRefusals(const Device& device);
// True when every text of the device that the file carries is allowed.
bool DeviceTextsAllowed(const Device& device);
// "Device "Amp", Port 3 Name: a double quote" lines, one per refusal.
std::string DeviceTextRefusalText(const std::vector<DeviceTextRefusal>& refused);

// "Dev_" + manufacturer ID + "_" + part ID + ".xml", upper-case digits.
std::string DeviceFileName(const Device& device);

// What the writer puts in the creation and creator lines.
struct DeviceFileStamp {
  int day = 1;
  int month = 1;
  int year = 2000;
  int major = 1;
  int minor = 2;
  int third = 36;
};
// Stamp of today's local date and this release.
DeviceFileStamp TodayStamp();

// Whole text of the description file of one device (CR LF line ends).
std::string DeviceDescriptionText(const Device& device, const DeviceFileStamp& stamp);

// Writes one file per device into folder, each through a temporary file, so
// a failed save leaves any earlier file as it was. A device holding a text
// the format cannot carry is not written (its earlier file stays) and is
// named in `refused`; the others are written, and the result is then
// kDeviceFileBadText. Stops at the first file that cannot be written, or
// whose name holds no writable regular file (a device, a pipe: left as it
// is): kDeviceFileWriteError.
int64_t SaveDeviceDescriptions(const std::vector<Device>& devices, const std::filesystem::path& folder,
                               const DeviceFileStamp& stamp, std::vector<DeviceTextRefusal>* refused = nullptr);

// What a reader tells its owner (the device editor keeps cursors and
// refreshes its lists); every call has an index into the list it names.
class DeviceReaderHooks {
 public:
  virtual ~DeviceReaderHooks() = default;
  virtual void DeviceAdded(size_t /*device*/) {}
  virtual void PortAdded(size_t /*port*/) {}
  virtual void RangeAdded(size_t /*range*/) {}
  virtual void RegisterAdded(size_t /*reg*/) {}
  virtual void BitFieldAdded(size_t /*field*/) {}
  // The file was read to its end.
  virtual void Finished() {}
};

// Reads one description file, appending one device per Device line to
// devices. Lines before the first Device line are ignored. Results:
// kDeviceFileDone; kDeviceFileNotFound (nothing opened); kDeviceFileInvalidFormat
// (no regular file, such as a pipe or a device, or a first line without the
// marker; nothing added); kDeviceFileReadError (the
// stream failed, a line refers to a port or register that does not exist, or
// a decimal value lies outside the signed 64-bit range: what was read before
// stays).
int64_t ReadDeviceDescription(const std::filesystem::path& file, std::vector<Device>& devices,
                              DeviceReaderHooks* hooks = nullptr);

// The message that goes with a read or write failure.
std::string DeviceFileErrorMessage(int64_t result);

namespace Module1 {

// Reads one library file into LibDevices.
int64_t LoadDeviceLib(const std::filesystem::path& file);
// Empties LibDevices and reads every description file of the libs folder,
// in name order. A file whose reading fails part-way, and an item that is no
// regular file (a pipe, a device: passed over unread), is reported through
// the message sink unless quiet (a remote command is running). Always 0.
int64_t LoadDevices(bool quiet = false);

}  // namespace Module1

}  // namespace plomar
