// libFuzzer: -max_len=1024 -dict=settings_fuzz.dict
// The settings file's value escaping: any value, encoded and decoded, is itself, and its encoded
// form is one line; a whole record of 31 such values written as a settings file reads back as
// the same record. Any text read as a settings line and written again reads back alike too.
#include "fuzzinput.h"
#include "taskdef/tasksettings.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::string_view whole(reinterpret_cast<const char*>(data), size);

    const std::string encoded = qm::EncodeSettingsValue(whole);
    fuzz::Check(encoded.find_first_of("\r\n") == std::string::npos, "an encoded value is one line");
    fuzz::Same("a value encoded and decoded", whole, qm::DecodeSettingsValue(encoded));
    // A line as a hand-edited file may hold it: decoding, then encoding, then decoding again
    // changes nothing more.
    const std::string decoded = qm::DecodeSettingsValue(whole);
    fuzz::Same("a line decoded, encoded and decoded", decoded, qm::DecodeSettingsValue(qm::EncodeSettingsValue(decoded)));

    qm::TaskSettings settings;
    for (std::string* field : settings.fields())
        *field = in.text(48);
    const std::string file = qm::FormatTaskSettings(settings);
    qm::TaskSettings back;
    std::string error;
    fuzz::Check(qm::ParseTaskSettings(file, back, "t.ttp", error), "a written settings file reads back");
    for (int k = 0; k < qm::TaskSettings::kFieldCount; ++k)
        fuzz::Same(("settings line " + std::to_string(k + 1)).c_str(), *settings.fields()[k], *back.fields()[k]);
    return 0;
}
