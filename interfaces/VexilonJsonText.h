// The LED/PWM settings as stored text: one line of JSON holding an object, as the project file's
// [Json] Vexilon and the tool project's copy of it keep them. Shared by the workbench and its
// settings component so both read and write the same form (header only: link jsoncpp).
#pragma once

#include <exception>
#include <json/value.h>
#include <json/writer.h>
#include <string>

#include "common/JsonText.h"

// Parses a stored text. The document must be an object (or null), since its members are read and
// written by name; false with the reason otherwise (out untouched).
inline bool ParseVexilonText(const std::string& text, Json::Value* out, std::string* error) {
    Json::Value value;
    if (ParseJsonText(text, &value, error, {.collectComments = false}) != E_JsonParse::Parsed) return false;
    if (!value.isObject() && !value.isNull()) {
        if (error) *error = "The settings are not a JSON object.";
        return false;
    }
    *out = std::move(value);
    return true;
}

// The value as one line of JSON; false with the library's reason.
inline bool WriteVexilonText(const Json::Value& value, std::string* text, std::string* error) {
    try {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        writer["emitUTF8"] = true;
        *text = Json::writeString(writer, value);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    if (text->find_first_of("\r\n") != std::string::npos) {
        if (error) *error = "The JSON text holds a line break.";
        return false;
    }
    return true;
}
