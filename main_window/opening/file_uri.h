#pragma once

#include <optional>
#include <string>
#include <string_view>

// The local path a file URI names, as the file system's bytes: "file:///a%20b.mid" and
// "file://localhost/a%20b.mid" are "/a b.mid". Escapes are decoded to the very bytes they
// stand for, whatever their encoding. Nothing for another scheme, a file on another host, a
// malformed escape or one that stands for a zero byte, which no path can hold.
std::optional<std::string> LocalPathOfFileUri(std::string_view uri);

// Whether the text names something by a URI ("file:…", or any "scheme://…") rather than by a
// path: a path never starts so on its own.
bool LooksLikeUri(std::string_view text);
