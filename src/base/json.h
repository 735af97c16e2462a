// SPDX-License-Identifier: MIT
// A small JSON writer and a strict reader, for the program's own records. The reader takes
// exactly what the writer makes: objects, arrays, strings, whole numbers, true, false and null,
// one value followed by a single line end. Anything else, a cut-off text included, is an error
// that says where. Strings are bytes: those from 0x80 up pass through as they stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members; // a named struct: a pair would need JsonValue complete here

    // The member `key` of an object, or null.
    const JsonValue* find(std::string_view key) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// Parses a whole record text. False with `error` saying what is wrong and at which byte.
bool ParseJson(std::string_view text, JsonValue& value, std::string& error);

// The string as a JSON string, quotes included.
std::string JsonQuoted(std::string_view text);

} // namespace qm
