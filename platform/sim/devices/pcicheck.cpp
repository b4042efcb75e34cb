// The controller-check driver model: answers the controller query from machine.ini [pci].
#include "sim/devices/pcicheck.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sim::devices {
namespace {

// Answers one control request by comparing the id pairs in the caller's record with the pairs
// listed in the machine's configuration. Request turns away what it does not handle, reads the
// configuration and then either answers or leaves the request pending; Resume takes a pending
// request up again. Both finish in Answer, which writes the result into the caller's own record.
// The driver object holds only its service name: the settings are read anew for each request and
// each resumption.
constexpr const char* kSection = "pci";

enum class Completion { Now, Later, Never };

struct PciConfig {
    std::vector<std::pair<DWORD, DWORD>> present; // vendor, device
    Completion completion = Completion::Now;
    std::optional<BYTE> found; // forced found byte
};

void Complain(const std::string& key, std::string_view value, const char* what) {
    std::fprintf(stderr, "simulated machine: machine.ini [pci] %s: \"%.*s\" %s\n", key.c_str(),
                 static_cast<int>(value.size()), value.data(), what);
}

// A PCI id: one to four hex digits.
std::optional<DWORD> ParseId(std::string_view s) {
    s = charset::TrimBlanks(s);
    // Four digits keep an id within 0xFFFF. "000a" gives 10, while "00001" is refused although its
    // value would fit.
    if (s.empty() || s.size() > 4)
        return std::nullopt;
    DWORD value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    // The number must reach the end of the text: "0x1" stops at the x and is refused, as is "zz",
    // which has no digit at all.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// 0..255, decimal or with 0x in hex.
std::optional<BYTE> ParseByte(std::string_view s) {
    s = charset::TrimBlanks(s);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // The end check also refuses a bare "0x", which is too short to lose its prefix and so stops
    // at the x in decimal. "256" parses but is out of range.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value > 255)
        return std::nullopt;
    return static_cast<BYTE>(value);
}

PciConfig ReadConfig() {
    const IniFile& ini = CurrentMachine().config();
    PciConfig c;
    const std::string devices = ini.GetOr(kSection, "devices", "");
    std::string_view rest = devices;
    // Only blanks left ends the list, so a trailing comma adds nothing, but an empty item between
    // two commas is reported as a bad pair.
    while (!charset::TrimBlanks(rest).empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = charset::TrimBlanks(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t colon = item.find(':');
        const auto vendor = ParseId(item.substr(0, colon));
        const auto device =
            colon == std::string_view::npos ? std::nullopt : ParseId(item.substr(colon + 1));
        if (vendor && device)
            c.present.emplace_back(*vendor, *device);
        else
            Complain("devices", item, "is no vendor:device pair of hex ids; left out");
    }
    if (const auto complete = ini.Get(kSection, "complete")) {
        const std::string_view v = charset::TrimBlanks(*complete);
        if (charset::EqualNoCase(v, "later"))
            c.completion = Completion::Later;
        else if (charset::EqualNoCase(v, "never"))
            c.completion = Completion::Never;
        else if (!v.empty() && !charset::EqualNoCase(v, "now"))
            Complain("complete", v, "is none of now, later, never; counts as now");
    }
    if (const auto found = ini.Get(kSection, "found");
        found && !charset::TrimBlanks(*found).empty()) {
        c.found = ParseByte(*found);
        if (!c.found)
            Complain("found", *found, "is no number from 0 to 255; not forced");
    }
    return c;
}

// The query itself, through the caller's address, as the real driver reads and writes it.
IoAnswer Answer(const PciConfig& c, const IoRequest& r) {
    // METHOD_NEITHER: the input address is the record, whatever the stated lengths.
    auto* record = static_cast<BYTE*>(const_cast<void*>(r.in));
    // A count of 200 becomes 10, so the last device id read is at 44 + 4 * 9 = 80 and ends just
    // before the found byte at 84.
    const int count = std::min<int>(record[kPciCountOffset], kPciMaxPairs);
    bool found = false;
    for (int i = 0; i < count && !found; i++) {
        DWORD vendor = 0;
        DWORD device = 0;
        std::memcpy(&vendor, record + kPciVendorOffset + 4 * i, sizeof vendor);
        std::memcpy(&device, record + kPciDeviceOffset + 4 * i, sizeof device);
        // Vendor and device are compared as one pair, so ids that match in two different entries
        // do not count.
        found = std::find(c.present.begin(), c.present.end(), std::make_pair(vendor, device)) !=
                c.present.end();
    }
    record[kPciFoundOffset] = c.found ? *c.found : (found ? 1 : 0);
    return IoAnswer::Done(static_cast<DWORD>(kPciQuerySize));
}

class PciCheckDriver : public Driver {
public:
    explicit PciCheckDriver(std::string service) : service_(std::move(service)) {}
    std::vector<std::string> Devices() const override { return {service_}; }

    IoAnswer Request(const std::string& device, const IoRequest& r) override {
        if (r.kind != IoRequest::Kind::Control || r.code != kPciQueryCode)
            return Driver::Request(device, r);
        // Answer reads through this address. The check comes before the configuration is read, so
        // even complete=never refuses NULL at once.
        if (!r.in)
            return IoAnswer::Failed(ERROR_NOACCESS);
        const PciConfig c = ReadConfig();
        // What falls through to Pending is Never on any handle and Later on an overlapped request.
        if (c.completion == Completion::Now || (c.completion == Completion::Later && !r.overlapped))
            return Answer(c, r);
        return IoAnswer::Pending();
    }

    IoAnswer Resume(const std::string&, const IoRequest& r) override {
        // What the machine says when the request completes counts, not what it said when
        // the request arrived.
        const PciConfig c = ReadConfig();
        // Now completes the request as well as Later, so changing the setting while a request is
        // pending lets it finish at the next wait.
        if (c.completion == Completion::Never)
            return IoAnswer::Pending();
        return Answer(c, r);
    }

private:
    std::string service_;
};

} // namespace

std::unique_ptr<Driver> MakePciCheckDriver(const std::string& service) {
    return std::make_unique<PciCheckDriver>(service);
}

} // namespace sim::devices
