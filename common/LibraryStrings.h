// The library's own string resources: part of every module that links the library, found by
// C_CUString::LoadString when the module registered no text of its own for the id.
#pragma once

// The library's text for a resource id, or null when the library has none.
const char* LibraryStringText(unsigned int id);
