// The character set of the text a user reads: UTF-8, or the code page the
// job files keep. The boxes on the screen are drawn from it, and the text
// files a program writes for the user to read are written in it.
#pragma once

namespace orvante {

// Whether the locale in effect is a UTF-8 one (its character set, as
// nl_langinfo names it). The terminal backend takes the locale of the
// environment (LC_ALL, LC_CTYPE, LANG) when it starts; before that, and in a
// run that never sets one, it is the C locale: not UTF-8.
bool localeIsUtf8();

}  // namespace orvante
