/*
 * Reads the udev database record of one block device and answers questions from it. Load reads the
 * file "b" plus the device number under the root's run/udev/data and passes its text to FromText,
 * which fills the property map from "E:" lines and the link list from "S:" lines. The accessors
 * then work only on those two members: Label and Partition read properties, and DiskSequence scans
 * the links.
 */
#include "platform/UdevRecord.h"

#include "base/TextLines.h"
#include "platform/TextFile.h"
#include "platform/ToolText.h"

namespace {

// Gives one hex digit's value, in either case, or -1 for any other character, which DecodeEscapes
// treats as no escape.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<UdevRecord> UdevRecord::Load(const SystemRoot& root, DeviceNumber device)
{
    auto text = TextFile::Read(root.Path("/run/udev/data") / ("b" + device.Text()));
    // Without text there is no record; text with no usable lines still gives an empty one.
    if (!text)
        return std::nullopt;
    return FromText(*text);
}

UdevRecord UdevRecord::FromText(std::string_view text)
{
    UdevRecord record;
    for (std::string_view line : SplitLines(text)) {
        // An "S:" line is kept whole after its prefix, then skipped by the check below.
        if (line.substr(0, 2) == "S:")
            record.links_.emplace_back(line.substr(2));
        if (line.substr(0, 2) != "E:")
            continue;
        line.remove_prefix(2);
        auto equals = line.find('=');
        // Lines without '=' or with an empty key are dropped; a repeated key keeps its last value,
        // and "E:A=1=2" stores A as "1=2".
        if (equals == std::string_view::npos || equals == 0)
            continue;
        record.properties_[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return record;
}

std::optional<std::string> UdevRecord::Property(const std::string& key) const
{
    auto found = properties_.find(key);
    if (found == properties_.end())
        return std::nullopt;
    return found->second;
}

std::string UdevRecord::Label() const
{
    if (auto encoded = Property("ID_FS_LABEL_ENC"))
        return DecodeEscapes(*encoded);
    return Property("ID_FS_LABEL").value_or("");
}

std::optional<UdevRecord::DiskSequenceLink> UdevRecord::DiskSequence() const
{
    constexpr std::string_view kPrefix = "disk/by-diskseq/";
    constexpr std::string_view kPart = "-part";
    for (std::string_view link : links_) {
        if (link.substr(0, kPrefix.size()) != kPrefix)
            continue;
        link.remove_prefix(kPrefix.size());
        size_t part = link.find(kPart);
        // Example: "disk/by-diskseq/7-part3" gives sequence 7 and partition 3, "disk/by-diskseq/7"
        // gives partition 0; a link whose numbers do not parse is passed over for the next one.
        auto sequence = ParseDecimal<uint64_t>(link.substr(0, part));
        auto partition = part == std::string_view::npos ? std::optional<uint64_t>(0)
                                                        : ParseDecimal<uint64_t>(link.substr(part + kPart.size()));
        if (sequence && partition)
            return DiskSequenceLink{*sequence, *partition};
    }
    return std::nullopt;
}

std::optional<UdevRecord::PartitionEntry> UdevRecord::Partition() const
{
    auto number = ParseDecimal<uint64_t>(Property("ID_PART_ENTRY_NUMBER").value_or(""));
    auto start = ParseDecimal<uint64_t>(Property("ID_PART_ENTRY_OFFSET").value_or(""));
    if (!number || !start)
        return std::nullopt;
    return PartitionEntry{*number, *start};
}

std::string UdevRecord::DecodeEscapes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure both digits exist: "a\x20b" decodes to "a b", while "\xZ1" or a
        // trailing "\x4" is copied unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            int high = HexValue(text[i + 2]);
            int low = HexValue(text[i + 3]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}
