// Parsing a JSON text with the reader's guard against deep nesting: the reader refuses a value
// nested beyond its stack limit by throwing, and every caller needs that turned into a refusal
// with a reason rather than an escaped exception. Header only: the includer links jsoncpp.
//
//   std::string reason;
//   switch (ParseJsonText(text, &root, &reason, {.stackLimit = 1000})) { ... }
#pragma once

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

enum class E_JsonParse {
    Parsed,
    Refused,  // not JSON; `reason` holds the reader's words
    TooDeep,  // nested beyond the stack limit; `reason` holds the reader's words
};

struct S_JsonReadRules {
    bool collectComments = true;
    int stackLimit = 0;  // 0: the reader's own limit
};

// Parses `text` into `out` (left as it was unless the text parses).
inline E_JsonParse ParseJsonText(std::string_view text, Json::Value* out, std::string* reason,
                                 const S_JsonReadRules& rules = {}) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = rules.collectComments;
    if (rules.stackLimit > 0) builder["stackLimit"] = rules.stackLimit;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string words;
    E_JsonParse result = E_JsonParse::Refused;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &value, &words)) result = E_JsonParse::Parsed;
    } catch (const Json::Exception& e) {
        result = E_JsonParse::TooDeep;
        words = e.what();
    } catch (const std::exception& e) {
        words = e.what();
    }
    if (result == E_JsonParse::Parsed) *out = std::move(value);
    else if (reason) *reason = words;
    return result;
}

// Writes a value as the converter's job documents are written: texts keep their bytes (with the
// writer's default escaping a text that is not valid UTF-8, a file name in another encoding, would
// come back changed), styled with `indentation` a level or, compact, on one line without any
// whitespace or comments.
inline std::string WriteJsonText(const Json::Value& value, bool styled, const char* indentation = "\t") {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    if (styled) {
        builder["indentation"] = indentation;
    } else {
        builder["indentation"] = "";
        builder["commentStyle"] = "None";
    }
    return Json::writeString(builder, value);
}
