/*
 * Finds the row of a language in a fixed table by ISO code, by English or native name, or by LCID.
 * FindIso639 takes text of unknown kind and reports failure with false, while Iso639ByCode and
 * Iso639ByLcid fall back to row 0, "Unspecified", so their callers get a valid row in every case.
 * The user default and the three-letter code are built on those two. Rows are handed out as
 * pointers or references into the constant table and stay valid for the whole run. Because the
 * first match wins, moving a row can change results.
 */
#include "foundation/locale/LanguageTable.h"

#include <QCollator>
#include <map>

using fenwix::platform::LCID;
using fenwix::platform::LCTYPE;

// ISO 639-1 order; a language with a bibliographic and a terminology code has two
// rows, and every lookup takes the first row that matches. The withdrawn codes in,
// iw, ji, jw, mo and sh keep rows of their own.
constexpr std::array<TISO639_Table, 165> ISO639_TABLE = {{
    {0, -1, 201, {0, 0}, {0, 0, 0}, u"Unspecified", u"Unspecified"},
    {1, -1, -1, {'a', 'a'}, {'a', 'a', 'r'}, u"Afar", u"Afar"},
    {1, -1, -1, {'a', 'b'}, {'a', 'b', 'k'}, u"Abkhazian", u"Аҧсуа"},
    {0x0436, -1, -1, {'a', 'f'}, {'a', 'f', 'r'}, u"Afrikaans", u"Afrikaans"},
    {1, -1, -1, {'a', 'm'}, {'a', 'm', 'h'}, u"Amharic", u"Amharic"},
    {0x0401, -1, 188, {'a', 'r'}, {'a', 'r', 'a'}, u"Arabic", u"العربية"},
    {0x044D, -1, -1, {'a', 's'}, {'a', 's', 'm'}, u"Assamese", u"Assamese"},
    {1, -1, -1, {'a', 'y'}, {'a', 'y', 'm'}, u"Aymara", u"Aymara"},
    {0x082C, -1, -1, {'a', 'z'}, {'a', 'z', 'e'}, u"Azerbaijani", u"Azərbaycanca"},
    {1, -1, -1, {'b', 'a'}, {'b', 'a', 'k'}, u"Bashkir", u"Bashkir"},
    {0x0423, -1, -1, {'b', 'e'}, {'b', 'e', 'l'}, u"Byelorussian", u"Беларуская"},
    {0x0402, -1, -1, {'b', 'g'}, {'b', 'u', 'l'}, u"Bulgarian", u"Български"},
    {1, -1, -1, {'b', 'h'}, {'b', 'i', 'h'}, u"Bihari", u"Bihari"},
    {1, -1, -1, {'b', 'i'}, {'b', 'i', 's'}, u"Bislama", u"Bislama"},
    {0x0445, -1, -1, {'b', 'n'}, {'b', 'e', 'n'}, u"Bengali", u"বাংলা"},
    {1, -1, -1, {'b', 'o'}, {'t', 'i', 'b'}, u"Tibetan", u"བོད་ཡིག"},
    {1, -1, -1, {'b', 'o'}, {'b', 'o', 'd'}, u"Tibetan", u"བོད་ཡིག"},
    {1, -1, -1, {'b', 'r'}, {'b', 'r', 'e'}, u"Breton", u"Breton"},
    {0x0403, -1, -1, {'c', 'a'}, {'c', 'a', 't'}, u"Catalan", u"Català"},
    {1, -1, -1, {'c', 'o'}, {'c', 'o', 's'}, u"Corsican", u"Corsu"},
    {0x0405, -1, -1, {'c', 's'}, {'c', 'z', 'e'}, u"Czech", u"Čeština"},
    {0x0405, -1, -1, {'c', 's'}, {'c', 'e', 's'}, u"Czech", u"Čeština"},
    {1, -1, -1, {'c', 'y'}, {'w', 'e', 'l'}, u"Welsh", u"Cymraeg"},
    {1, -1, -1, {'c', 'y'}, {'c', 'y', 'm'}, u"Welsh", u"Cymraeg"},
    {0x0406, -1, -1, {'d', 'a'}, {'d', 'a', 'n'}, u"Dansk", u"Dansk"},
    {0x0407, -1, 199, {'d', 'e'}, {'d', 'e', 'u'}, u"German", u"Deutsch"},
    {0x0407, -1, 199, {'d', 'e'}, {'g', 'e', 'r'}, u"German", u"Deutsch"},
    {1, -1, -1, {'d', 'z'}, {'d', 'z', 'o'}, u"Dzongkha", u"Dzongkha"},
    {0x0408, -1, 189, {'e', 'l'}, {'g', 'r', 'e'}, u"Greek", u"Ελληνικά"},
    {0x0408, -1, 189, {'e', 'l'}, {'e', 'l', 'l'}, u"Greek", u"Ελληνικά"},
    {0x0409, -1, 200, {'e', 'n'}, {'e', 'n', 'g'}, u"English", u"English"},
    {1, -1, -1, {'e', 'o'}, {'e', 'p', 'o'}, u"Esperanto", u"Esperanto"},
    {0x0C0A, -1, 197, {'e', 's'}, {'s', 'p', 'a'}, u"Spanish", u"Español"},
    {0x0425, -1, -1, {'e', 't'}, {'e', 's', 't'}, u"Estonian", u"Eesti"},
    {0x042D, -1, -1, {'e', 'u'}, {'b', 'a', 'q'}, u"Basque", u"Euskara"},
    {0x042D, -1, -1, {'e', 'u'}, {'e', 'u', 's'}, u"Basque", u"Euskara"},
    {0x0429, -1, -1, {'f', 'a'}, {'p', 'e', 'r'}, u"Persian", u"فارسی"},
    {0x0429, -1, -1, {'f', 'a'}, {'f', 'a', 's'}, u"Farsi", u"فارسی"},
    {0x040B, -1, -1, {'f', 'i'}, {'f', 'i', 'n'}, u"Finnish", u"Suomi"},
    {1, -1, -1, {'f', 'j'}, {'f', 'i', 'j'}, u"Fijian", u"Fijian"},
    {0x0438, -1, -1, {'f', 'o'}, {'f', 'a', 'o'}, u"Faroese", u"Føroyskt"},
    {0x040C, -1, 198, {'f', 'r'}, {'f', 'r', 'e'}, u"French", u"Français"},
    {0x040C, -1, 198, {'f', 'r'}, {'f', 'r', 'a'}, u"French", u"Français"},
    {1, -1, -1, {'f', 'y'}, {'f', 'r', 'y'}, u"Frisian", u"Frysk"},
    {1, -1, -1, {'g', 'a'}, {'g', 'l', 'e'}, u"Irish", u"Irish"},
    {0x043C, -1, -1, {'g', 'd'}, {'g', 'l', 'a'}, u"Gaelic", u"Scots Gaelic"},
    {0x0456, -1, -1, {'g', 'l'}, {'g', 'l', 'g'}, u"Galician", u"Galego"},
    {1, -1, -1, {'g', 'n'}, {'g', 'r', 'n'}, u"Guarani", u"Guarani"},
    {0x0447, -1, -1, {'g', 'u'}, {'g', 'u', 'j'}, u"Gujarati", u"ગુજરાતી"},
    {1, -1, -1, {'h', 'a'}, {'h', 'a', 'u'}, u"Hausa", u"Hausa"},
    {0x040D, -1, 191, {'h', 'e'}, {'h', 'e', 'b'}, u"Hebrew", u"עברית"},
    {0x0439, -1, -1, {'h', 'i'}, {'h', 'i', 'n'}, u"Hindi", u"हिन्दी"},
    {0x041A, -1, -1, {'h', 'r'}, {'h', 'r', 'v'}, u"Croatian", u"Hrvatski"},
    {0x041A, -1, -1, {'h', 'r'}, {'s', 'c', 'r'}, u"Croatian", u"Hrvatski"},
    {0x040E, -1, -1, {'h', 'u'}, {'h', 'u', 'n'}, u"Hungarian", u"Magyar"},
    {0x042B, -1, -1, {'h', 'y'}, {'a', 'r', 'm'}, u"Armenian", u"Հայերեն"},
    {0x042B, -1, -1, {'h', 'y'}, {'h', 'y', 'e'}, u"Armenian", u"Հայերեն"},
    {1, -1, -1, {'i', 'a'}, {'i', 'n', 'a'}, u"Interlingua", u"Interlingua"},
    {0x0421, -1, -1, {'i', 'd'}, {'i', 'n', 'd'}, u"Indonesian", u"Bahasa Indonesia"},
    {1, -1, -1, {'i', 'e'}, {'i', 'l', 'e'}, u"Interlingue", u"Interlingue"},
    {1, -1, -1, {'i', 'k'}, {'i', 'p', 'k'}, u"Inupiak", u"Iñupiaq"},
    {0x0421, -1, -1, {'i', 'n'}, {'i', 'n', 'd'}, u"Indonesian", u"Bahasa Indonesia"},
    {0x040F, -1, -1, {'i', 's'}, {'i', 'c', 'e'}, u"Icelandic", u"Íslenska"},
    {0x040F, -1, -1, {'i', 's'}, {'i', 's', 'l'}, u"Icelandic", u"Íslenska"},
    {0x0410, -1, 193, {'i', 't'}, {'i', 't', 'a'}, u"Italiano", u"Italiano"},
    {1, -1, -1, {'i', 'u'}, {'i', 'k', 'u'}, u"Inuktitut", u"Inuktitut"},
    {0x040D, -1, -1, {'i', 'w'}, {'h', 'e', 'b'}, u"Hebrew", u"עברית"},
    {0x0411, -1, 197, {'j', 'a'}, {'j', 'p', 'n'}, u"Japanese", u"日本語"},
    {1, -1, -1, {'j', 'i'}, {'y', 'i', 'd'}, u"Yiddish", u"ייִדיש"},
    {1, -1, -1, {'j', 'v'}, {'j', 'a', 'v'}, u"Javanese", u"Javanese"},
    {1, -1, -1, {'j', 'w'}, {'j', 'a', 'v'}, u"Javanese", u"Javanese"},
    {0x0437, -1, -1, {'k', 'a'}, {'g', 'e', 'o'}, u"Georgian", u"ქართული"},
    {0x0437, -1, -1, {'k', 'a'}, {'k', 'a', 't'}, u"Georgian", u"ქართული"},
    {0x043F, -1, -1, {'k', 'k'}, {'k', 'a', 'z'}, u"Kazakh", u"Қазақ тілі"},
    {1, -1, -1, {'k', 'l'}, {'k', 'a', 'l'}, u"Eskimo", u"Kalaallisut"},
    {1, -1, -1, {'k', 'm'}, {'k', 'h', 'm'}, u"Khmer", u"ភាសាខ្មែរ"},
    {0x044B, -1, -1, {'k', 'n'}, {'k', 'a', 'n'}, u"Kannada", u"Kannada"},
    {0x0412, -1, -1, {'k', 'o'}, {'k', 'o', 'r'}, u"Korean", u"한국어"},
    {1, -1, -1, {'k', 's'}, {'k', 'a', 's'}, u"Kashmiri", u"Kashmiri"},
    {1, -1, -1, {'k', 'u'}, {'k', 'u', 'r'}, u"Kurdish", u"Kurdî"},
    {1, -1, -1, {'k', 'y'}, {'k', 'i', 'r'}, u"Kirghiz", u"Кыргызча"},
    {1, -1, -1, {'l', 'a'}, {'l', 'a', 't'}, u"Latin", u"Latin"},
    {1, -1, -1, {'l', 'n'}, {'l', 'i', 'n'}, u"Lingala", u"Lingala"},
    {1, -1, -1, {'l', 'o'}, {'l', 'a', 'o'}, u"Laothian", u"ພາສາລາວ"},
    {0x0427, -1, -1, {'l', 't'}, {'l', 'i', 't'}, u"Lithuanian", u"Lietuvių"},
    {0x0426, -1, -1, {'l', 'v'}, {'l', 'a', 'v'}, u"Lettish", u"Latviešu"},
    {1, -1, -1, {'m', 'g'}, {'m', 'l', 'g'}, u"Malagasy", u"Malagasy"},
    {1, -1, -1, {'m', 'i'}, {'m', 'a', 'o'}, u"Maori", u"Maori"},
    {1, -1, -1, {'m', 'i'}, {'m', 'r', 'i'}, u"Maori", u"Maori"},
    {0x042F, -1, -1, {'m', 'k'}, {'m', 'a', 'c'}, u"Macedonian", u"Македонски"},
    {0x042F, -1, -1, {'m', 'k'}, {'m', 'k', 'd'}, u"Macedonian", u"Македонски"},
    {0x044C, -1, -1, {'m', 'l'}, {'m', 'a', 'l'}, u"Malayalam", u"മലയാളം"},
    {0x0450, -1, -1, {'m', 'n'}, {'m', 'o', 'n'}, u"Mongolian", u"Монгол"},
    {1, -1, -1, {'m', 'o'}, {'m', 'o', 'l'}, u"Moldavian", u"Moldovenească"},
    {0x044E, -1, -1, {'m', 'r'}, {'m', 'a', 'r'}, u"Marathi", u"मराठी"},
    {0x043E, -1, -1, {'m', 's'}, {'m', 'a', 'y'}, u"Malay", u"Bahasa Melayu"},
    {0x043E, -1, -1, {'m', 's'}, {'m', 's', 'a'}, u"Malay", u"Bahasa Melayu"},
    {0x043A, -1, -1, {'m', 't'}, {'m', 'l', 't'}, u"Maltese", u"Malti"},
    {1, -1, -1, {'m', 'y'}, {'b', 'u', 'r'}, u"Burmese", u"Burmese"},
    {1, -1, -1, {'m', 'y'}, {'m', 'y', 'a'}, u"Burmese", u"Burmese"},
    {1, -1, -1, {'n', 'a'}, {'n', 'a', 'u'}, u"Nauruan", u"Nauruan"},
    {0x0861, -1, -1, {'n', 'e'}, {'n', 'e', 'p'}, u"Nepali", u"नेपाली"},
    {0x0413, -1, -1, {'n', 'l'}, {'n', 'l', 'd'}, u"Dutch", u"Nederlands"},
    {0x0413, -1, -1, {'n', 'l'}, {'d', 'u', 't'}, u"Dutch", u"Nederlands"},
    {0x0414, -1, -1, {'n', 'o'}, {'n', 'o', 'r'}, u"Norsk", u"Norsk"},
    {1, -1, -1, {'o', 'c'}, {'o', 'c', 'i'}, u"Occitan", u"Occitan"},
    {1, -1, -1, {'o', 'm'}, {'o', 'r', 'm'}, u"Oromo", u"Oromo"},
    {0x0448, -1, -1, {'o', 'r'}, {'o', 'r', 'i'}, u"Oriya", u"ଓଡ଼ିଆ"},
    {0x0446, -1, -1, {'p', 'a'}, {'p', 'a', 'n'}, u"Punjabi", u"ਪੰਜਾਬੀ"},
    {0x0415, -1, -1, {'p', 'l'}, {'p', 'o', 'l'}, u"Polish", u"Polski"},
    {1, -1, -1, {'p', 's'}, {'p', 'u', 's'}, u"Pashto", u"پښتو"},
    {0x0416, -1, 194, {'p', 't'}, {'p', 'o', 'r'}, u"Portuguese", u"Português"},
    {1, -1, -1, {'q', 'u'}, {'q', 'u', 'e'}, u"Quechua", u"Runa Simi"},
    {0x0417, -1, -1, {'r', 'm'}, {'r', 'o', 'h'}, u"Rhaeto-Romance", u"Rumantsch"},
    {1, -1, -1, {'r', 'n'}, {'r', 'u', 'n'}, u"Kirundi", u"Kirundi"},
    {0x0418, -1, -1, {'r', 'o'}, {'r', 'u', 'm'}, u"Romanian", u"Română"},
    {0x0418, -1, -1, {'r', 'o'}, {'r', 'o', 'n'}, u"Romanian", u"Română"},
    {0x0419, -1, 192, {'r', 'u'}, {'r', 'u', 's'}, u"Russian", u"Русский"},
    {1, -1, -1, {'r', 'w'}, {'k', 'i', 'n'}, u"Kinyarwanda", u"Kinyarwanda"},
    {0x044F, -1, -1, {'s', 'a'}, {'s', 'a', 'n'}, u"Sanskrit", u"Sanskrit"},
    {1, -1, -1, {'s', 'd'}, {'s', 'n', 'd'}, u"Sindhi", u"Sindhi"},
    {1, -1, -1, {'s', 'g'}, {'s', 'a', 'g'}, u"Sangho", u"Sangho"},
    {1, -1, -1, {'s', 'h'}, {'s', 'c', 'r'}, u"Serbo-croatian", u"srpskohrvatski/српскохрватски"},
    {1, -1, -1, {'s', 'i'}, {'s', 'i', 'n'}, u"Sinhalese", u"සිංහල"},
    {0x041B, -1, -1, {'s', 'k'}, {'s', 'l', 'o'}, u"Slovak", u"Slovenčina"},
    {0x041B, -1, -1, {'s', 'k'}, {'s', 'l', 'k'}, u"Slovak", u"Slovenčina"},
    {0x0424, -1, -1, {'s', 'l'}, {'s', 'l', 'v'}, u"Slovenian", u"Slovenščina"},
    {1, -1, -1, {'s', 'm'}, {'s', 'm', 'o'}, u"Samoan", u"Gagana Samoa"},
    {1, -1, -1, {'s', 'n'}, {'s', 'n', 'a'}, u"Shona", u"Shona"},
    {1, -1, -1, {'s', 'o'}, {'s', 'o', 'm'}, u"Somali", u"Soomaali"},
    {0x041C, -1, -1, {'s', 'q'}, {'a', 'l', 'b'}, u"Albanian", u"Shqip"},
    {0x041C, -1, -1, {'s', 'q'}, {'s', 'q', 'i'}, u"Albanian", u"Shqip"},
    {0x041A, -1, -1, {'s', 'r'}, {'s', 'c', 'c'}, u"Serbian", u"Српски"},
    {0x041A, -1, -1, {'s', 'r'}, {'s', 'r', 'p'}, u"Serbian", u"Српски"},
    {1, -1, -1, {'s', 's'}, {'s', 's', 'w'}, u"Siswati", u"Siswati"},
    {1, -1, -1, {'s', 't'}, {'s', 'o', 't'}, u"Sesotho", u"Sesotho"},
    {1, -1, -1, {'s', 'u'}, {'s', 'u', 'n'}, u"Sundanese", u"Basa Sunda"},
    {0x041D, -1, -1, {'s', 'v'}, {'s', 'w', 'e'}, u"Svenska", u"Svenska"},
    {0x0441, -1, -1, {'s', 'w'}, {'s', 'w', 'a'}, u"Swahili", u"Kiswahili"},
    {0x0449, -1, -1, {'t', 'a'}, {'t', 'a', 'm'}, u"Tamil", u"தமிழ்"},
    {0x044A, -1, -1, {'t', 'e'}, {'t', 'e', 'l'}, u"Telugu", u"తెలుగు"},
    {1, -1, -1, {'t', 'g'}, {'t', 'g', 'k'}, u"Tajik", u"Тоҷикӣ"},
    {0x041E, -1, -1, {'t', 'h'}, {'t', 'h', 'a'}, u"Thai", u"ไทย"},
    {1, -1, -1, {'t', 'i'}, {'t', 'i', 'r'}, u"Tigrinya", u"ትግርኛ"},
    {1, -1, -1, {'t', 'k'}, {'t', 'u', 'k'}, u"Turkmen", u"Türkmençe"},
    {1, -1, -1, {'t', 'l'}, {'t', 'g', 'l'}, u"Tagalog", u"Tagalog"},
    {0x0432, -1, -1, {'t', 'n'}, {'t', 's', 'n'}, u"Setswana", u"Setswana"},
    {1, -1, -1, {'t', 'o'}, {'t', 'o', 'n'}, u"Tonga", u"Lea faka-Tonga"},
    {0x041F, -1, -1, {'t', 'r'}, {'t', 'u', 'r'}, u"Turkish", u"Türkçe"},
    {0x0431, -1, -1, {'t', 's'}, {'t', 's', 'o'}, u"Tsonga", u"Xitsonga"},
    {0x0444, -1, -1, {'t', 't'}, {'t', 'a', 't'}, u"Tatar", u"Татар"},
    {1, -1, -1, {'t', 'w'}, {'t', 'w', 'i'}, u"Twi", u"Twi"},
    {1, -1, -1, {'u', 'g'}, {'u', 'i', 'g'}, u"Uighur", u"ئۇيغۇرچە"},
    {0x0422, -1, 189, {'u', 'k'}, {'u', 'k', 'r'}, u"Ukrainian", u"Українська"},
    {0x0420, -1, -1, {'u', 'r'}, {'u', 'r', 'd'}, u"Urdu", u"اردو"},
    {0x0443, -1, -1, {'u', 'z'}, {'u', 'z', 'b'}, u"Uzbek", u"Oʻzbek"},
    {0x042A, -1, -1, {'v', 'i'}, {'v', 'i', 'e'}, u"Vietnamese", u"Tiếng Việt"},
    {1, -1, -1, {'v', 'o'}, {'v', 'o', 'l'}, u"Volapuk", u"Volapuk"},
    {1, -1, -1, {'w', 'o'}, {'w', 'o', 'l'}, u"Wolof", u"Wolof"},
    {0x0434, -1, -1, {'x', 'h'}, {'x', 'h', 'o'}, u"Xhosa", u"Xhosa"},
    {0x043D, -1, 190, {'y', 'i'}, {'y', 'i', 'd'}, u"Yiddish", u"ייִדיש"},
    {1, -1, -1, {'y', 'o'}, {'y', 'o', 'r'}, u"Yoruba", u"Yoruba"},
    {1, -1, -1, {'z', 'a'}, {'z', 'h', 'a'}, u"Zhuang", u"Vahcuengh"},
    {0x0804, -1, 196, {'z', 'h'}, {'c', 'h', 'i'}, u"Chinese-Hanyu", u"汉语/漢語"},
    {0x0804, -1, 196, {'z', 'h'}, {'z', 'h', 'o'}, u"Chinese-Zhongwen", u"中文"},

}};

namespace {

// Changes only A..Z and leaves every other character alone, whatever the user's locale: "I"
// becomes "i" under Turkish settings too. The codes in the table are lower case already, so only
// the searched text has to pass through here.
constexpr char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Each character against a table character widened to 16 bits.
bool SameCode(const QString& text, const char* code) {
  // The loop runs over the length of the text and looks for no terminator in the code, so the
  // caller must pass a text no longer than the code array. FindIso639 ensures this by choosing the
  // two-letter or three-letter column by length.
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Going through unsigned char keeps a table character from being sign-extended. All 16 bits of
    // the text count: U+0164, whose low byte is that of "d", does not pass for "d" here.
    if (FoldAscii(text[i].unicode()) != char16_t(static_cast<unsigned char>(code[i]))) return false;
  }
  return true;
}

// The low 8 bits of each character against at most n table characters, ending
// early where both hold a zero, as an 8-bit string comparison does.
bool SameCodeLow8(const QString& text, const char* code, qsizetype n) {
  // The text is indexed up to n without a check of its size, so n must not exceed it. Iso639ByCode
  // passes the text's own length.
  for (qsizetype i = 0; i < n; ++i) {
    // The mask has to come before the folding. U+0144 is cut to 0x44, which is "D", and only then
    // becomes "d"; in the other order the capital would remain and match no code.
    const auto c = static_cast<unsigned char>(FoldAscii(text[i].unicode() & 0xFF));
    if (c != static_cast<unsigned char>(code[i])) return false;
    // Both sides are zero here, because a difference has already returned false. Only row 0 has
    // zeros in its codes, so a text starting with such a character ends at "Unspecified", the same
    // row as the fallback.
    if (c == 0) return true;
  }
  return true;
}

// "eNGLISH" becomes "English": ASCII letters lower case, then an initial a..z upper.
QString FoldName(const QString& text) {
  // Works on a copy, since the native-name pass in FindIso639 still needs the text as the caller
  // gave it.
  QString folded = text;
  for (QChar& c : folded) c = QChar(FoldAscii(c.unicode()));
  // The empty check must come first, as folded[0] needs a character to exist. An initial outside
  // a..z stays as it is. "serbo-CROATIAN" becomes "Serbo-croatian", the spelling in the table.
  if (!folded.isEmpty() && folded[0] >= u'a' && folded[0] <= u'z') folded[0] = QChar(folded[0].unicode() - u'a' + u'A');
  return folded;
}

// Collators are costly to build and not safe to share between threads: one per
// locale and thread. A row without a known locale uses the root collation.
const QCollator& CollatorFor(int32_t lcid) {
  // The returned reference points into this map. Later insertions do not move the elements of a
  // std::map, so it stays good while the thread lives, but it must not be passed to another
  // thread.
  thread_local std::map<int32_t, QCollator> collators;
  auto it = collators.find(lcid);
  if (it == collators.end()) {
    const auto locale = fenwix::platform::LocaleOfLcid(static_cast<LCID>(lcid));
    // Many rows share the LCID 1 and so share a single collator under that key. An LCID that
    // LocaleOfLcid cannot resolve is cached as well, so the failed lookup is not repeated for each
    // row.
    QCollator collator(locale.value_or(QLocale::c()));
    // Set before the collator enters the map, so that every comparison made through the cache
    // ignores case.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    it = collators.emplace(lcid, std::move(collator)).first;
  }
  return it->second;
}

}  // namespace

// Tries up to three passes over the table: codes for texts of two or three characters, otherwise
// English names and then native names. Row is written only on success, so after false the caller's
// pointer still has its former value and must not be taken for a result.
bool FindIso639(const QString& Text, const TISO639_Table*& Row) {
  const qsizetype length = Text.size();
  // Empty texts and single characters are turned away before any row is read.
  if (length < 2) return false;
  // A text this short is compared with codes only and never reaches the name passes. "Twi" is
  // found because it equals the code "twi" once folded.
  if (length <= 3) {
    for (const TISO639_Table& row : ISO639_TABLE) {
      // Three-letter codes can occur in several rows. "scr" stands in a Croatian row and in the
      // Serbo-croatian one; the Croatian row comes first and is returned. In the same way "heb"
      // gives the row with "he", not the one with "iw".
      if (SameCode(Text, length == 2 ? row.Iso639_1 : row.Iso639_2)) {
        Row = &row;
        return true;
      }
    }
    return false;
  }
  // Folded once, ahead of the loop, since the result is the same for each row.
  const QString folded = FoldName(Text);
  for (const TISO639_Table& row : ISO639_TABLE) {
    // A plain comparison without any collator, which is why the English names are tried before the
    // native ones. "gERMAN" is folded to "German" and stops at the first of the two German rows,
    // the one with "deu".
    if (row.latin_name == folded) {
      Row = &row;
      return true;
    }
  }
  // Starts only after the whole table has failed on English names, so an English name in a late
  // row takes precedence over a native name in an early one.
  for (const TISO639_Table& row : ISO639_TABLE) {
    // Uses the original text, because the collator itself ignores case, including letters that
    // FoldName leaves alone: "FRANÇAIS" equals "Français". Each row is compared under the rules of
    // its own language, so a search that fails builds a collator for every LCID in the table on
    // this thread.
    if (CollatorFor(row.lcid).compare(Text, row.Name) == 0) {
      Row = &row;
      return true;
    }
  }
  return false;
}

// Looks up a two-letter or three-letter code and never fails: names, empty texts and unknown codes
// give row 0. Unlike FindIso639 it compares only the low 8 bits of each character, so the two can
// disagree on text outside Latin-1. U+0164 followed by "e" is read here as "de" and gives German,
// while FindIso639 returns false for it.
const TISO639_Table& Iso639ByCode(const QString& Text) {
  const qsizetype length = Text.size();
  // This check also protects SameCodeLow8, which reads as many table characters as the length
  // says; a longer text would run past the code.
  if (length == 2 || length == 3) {
    for (const TISO639_Table& row : ISO639_TABLE) {
      if (SameCodeLow8(Text, length == 2 ? row.Iso639_1 : row.Iso639_2, length)) return row;
    }
  }
  // Callers recognise "not found" by the LCID 0, which no other row has.
  return ISO639_TABLE[0];
}

// Compares the whole LCID, region included: 0x0407 gives German, but 0x0807, which is in no row,
// gives "Unspecified". Where rows share a value the first one decides, so 0x041A gives Croatian
// although the Serbian rows hold it too, and 1 gives Afar.
const TISO639_Table& Iso639ByLcid(LCID lcid) {
  for (const TISO639_Table& row : ISO639_TABLE) {
    if (static_cast<LCID>(row.lcid) == lcid) return row;
  }
  return ISO639_TABLE[0];
}

// Asks the platform on each call and keeps nothing, so a change of the user's locale is seen if
// the platform reports it. The result is "Unspecified" when the table lacks that exact LCID.
const TISO639_Table& GetUserDefaultIso639() { return Iso639ByLcid(fenwix::platform::GetUserDefaultLCID()); }

// Converts either kind of code to the three-letter code of the row found. Where a language has two
// rows, their order decides: "de" gives "deu", but "fr" gives "fre". A three-letter input that is
// in the table comes back in lower case, so "GER" gives "ger".
QString GetIso639_2Code(const QString& Text) {
  const TISO639_Table& row = Iso639ByCode(Text);
  // Row 0 is turned into an empty string, as its code consists of zeros. The explicit length 3 is
  // needed because fromLatin1 would otherwise read on until it met a terminating zero.
  return row.lcid == 0 ? QString() : QString::fromLatin1(row.Iso639_2, 3);
}

QString GetLocaleText(LCID lcid, LCTYPE item) {
  // An item the platform cannot supply becomes an empty string, so callers cannot tell it from an
  // item whose text is empty.
  return fenwix::platform::GetLocaleInfo(lcid, item).value_or(QString());
}
