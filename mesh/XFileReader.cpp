/*
 * Turns the bytes of a DirectX .x file into an SVeXFile of frames, meshes, materials and animation
 * keys, or into a message saying why it cannot. veReadXFile checks the 16-byte header, has
 * compressed data unpacked by veInflateMsZip and hands the body to an XParser. The parser descends
 * recursively over one token source for text and binary; tokens and numbers share the cursor p_,
 * so they must be asked for in file order. Plain text can be parsed while it is still arriving,
 * waiting on the feed whenever the bytes run out. Trouble found while parsing is thrown as XError
 * and becomes a false return in veReadXFile.
 */
#include "mesh/XFileReader.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Compressed files may not unpack to more than this.
constexpr size_t kMaxUnpackedBytes = 512u * 1024 * 1024;
// Frames nest; deeper files are refused instead of running the stack dry.
constexpr int kMaxFrameDepth = 256;

// Thrown by failf and caught in veReadXFile, so it does not leave this source file. The line
// number is added there, from where the parser stopped.
struct XError {
    std::string text;
};

// Declared apart from its definition to carry the printf attribute, which lets the compiler check
// the arguments. Being noreturn, it lets callers go on after a failed check without an else.
[[noreturn]] void failf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void failf(const char* format, ...)
{
    // Names from the file end up in these messages and can be any length; vsnprintf cuts the text
    // to 511 characters and its closing NUL.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw XError{text};
}

// Puts the number together byte by byte, so neither the alignment of `p` nor the byte order of the
// machine matters: 10 01 00 00 (hex) gives 0x110, which is 272. The caller checks that four bytes
// are there.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Name and String leave their characters in text_. Number differs by form: in text the digits have
// been consumed into text_, in binary the numbers are still waiting at p_ with listLeft_ counting
// them. Other stands for binary tokens that have no meaning to this reader but may be stepped
// over.
enum class Tok { End, Name, String, Open, Close, Guid, Separator, Number, Other };

// Byte classes of the text form.
enum : uint8_t { kSpace = 1, kSeparator = 2, kDigit = 4, kDelimiter = 8 };

// One table lookup replaces a chain of comparisons in the loops that run for each byte of a large
// text file. A byte can be in two classes: a space or a separator also ends a token, while a brace
// ends one without being skipped before a number.
struct ByteClasses {
    uint8_t of[256] = {};
    constexpr ByteClasses()
    {
        for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'})
            of[c] = kSpace | kDelimiter;
        for (unsigned char c : {';', ','})
            of[c] = kSeparator | kDelimiter;
        for (unsigned char c : {'{', '}', '"', '<'})
            of[c] = kDelimiter;
        for (unsigned char c = '0'; c <= '9'; ++c)
            of[c] = kDigit;
    }
};
constexpr ByteClasses kClasses;

inline bool isSpace(unsigned char c)
{
    return kClasses.of[c] & kSpace;
}

// NUL and other control bytes are no separators: in a text file they are damage.
inline bool isDelimiter(unsigned char c)
{
    return kClasses.of[c] & kDelimiter;
}

// Exact powers of ten for the common exponents of a decimal number.
const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
// A number read without checks for the end of the data needs this many
// bytes ahead: sign, seven digits, point, seven digits, and the byte after.
constexpr ptrdiff_t kFastWindow = 24;

// Steps over spaces and separators, then reads a whole number of up to nine
// digits followed by a delimiter. False, with `cursor` where it was, for
// anything else (comments, long numbers, damage, the end of the data near):
// the careful reader takes those.
inline bool scanUInt(const unsigned char*& cursor, const unsigned char* end, uint32_t& out)
{
    const unsigned char* p = cursor;
    while (p < end && (kClasses.of[*p] & (kSpace | kSeparator)))
        ++p;
    if (end - p < kFastWindow)
        return false;
    // Bytes below '0' wrap round to huge unsigned values, so the single comparison with 10 refuses
    // them along with those above '9'.
    unsigned d = unsigned(*p - '0');
    if (d >= 10)
        return false;
    // Nine digits give at most 999999999, which fits 32 bits, so the loop needs no overflow test.
    // A tenth digit is then found where a delimiter should be and sends the number to readUInt.
    uint32_t v = d;
    int k = 1;
    for (; k < 9 && (d = unsigned(p[k] - '0')) < 10; ++k)
        v = v * 10 + d;
    if (!isDelimiter(p[k]))
        return false;
    // The cursor moves only after the whole number has been accepted. It stops on the delimiter,
    // which the next read steps over.
    cursor = p + k;
    out = v;
    return true;
}

// The same for the common short decimal, [-]ddd[.ddd] with at most seven
// digits on either side. Exact as a double (below 2^53 over a power of ten
// up to 10^7: one correctly rounded division), and with so few digits the
// value cannot lie near enough to a float's rounding midpoint for the second
// rounding to differ from a direct one.
inline bool scanFloat(const unsigned char*& cursor, const unsigned char* end, float& out)
{
    const unsigned char* p = cursor;
    while (p < end && (kClasses.of[*p] & (kSpace | kSeparator)))
        ++p;
    if (end - p < kFastWindow)
        return false;
    const bool negative = *p == '-';
    // From here on bytes are read without looking at `end`; the window test above has made sure
    // that the longest form accepted here, and the byte after it, are in.
    p += negative || *p == '+';
    uint64_t mantissa = 0;
    unsigned d;
    int whole = 0;
    for (; whole < 7 && (d = unsigned(p[whole] - '0')) < 10; ++whole)
        mantissa = mantissa * 10 + d;
    p += whole;
    int fraction = 0;
    if (*p == '.') {
        ++p;
        for (; fraction < 7 && (d = unsigned(p[fraction] - '0')) < 10; ++fraction)
            mantissa = mantissa * 10 + d;
        p += fraction;
    }
    // An eighth digit or an exponent letter is no delimiter and so ends up here too, as does a
    // lone sign or point. "1.5e3" is given up at the 'e' and read again from its start by
    // readFloat.
    if (whole + fraction == 0 || !isDelimiter(*p))
        return false;
    // "-12.50;" gives the mantissa 1250 with two fraction digits: 1250 / 100 is 12.5, and the sign
    // is put on last.
    const double value = double(mantissa) / kPow10[fraction];
    cursor = p;
    out = float(negative ? -value : value);
    return true;
}

// Reads one file into `file_`. The object functions are entered with the type name already read
// and return with the object's '}' consumed, which lets them call one another freely. Binary files
// must be complete before the parser starts, as their token code does not wait for the feed. The
// bytes must stay where they are throughout, since pointers into them are kept across waits.
class XParser {
public:
    // Of a text file still arriving, `end` is where the bytes in so far end,
    // `fileEnd` where the file does, and `feed` (counting from `feedBase`)
    // brings the rest.
    XParser(const unsigned char* begin, const unsigned char* end, bool binary, int floatSize, SVeXFile& file,
        std::vector<SVeXMesh>& spare, const unsigned char* fileEnd = nullptr, IVeXByteFeed* feed = nullptr,
        const unsigned char* feedBase = nullptr)
        : begin_(begin), p_(begin), end_(end), fileEnd_(fileEnd ? fileEnd : end), feed_(feed), feedBase_(feedBase),
          binary_(binary), floatSize_(floatSize), file_(file), spare_(spare)
    {
        // The old skins are pooled apart from their meshes because a mesh's clear() would destroy
        // them, and with them the memory of their lists. skinWeights takes them from the pool one
        // at a time.
        for (SVeXMesh& m : spare_)
            for (SVeXSkin& skin : m.skins)
                spareSkins_.push_back(std::move(skin));
    }

    // Handles one top-level object per round and returns at the end of the data. Types it does not
    // know are skipped whole, with whatever is nested in them. Top-level materials are put aside
    // in templates_ for the meshes that refer to them by name.
    void parse()
    {
        for (;;) {
            if (!binary_) {
                // some writers pad the end of a text file with NUL bytes
                skipSpace();
                // Looks ahead with a separate pointer: if a byte other than NUL follows the
                // padding, p_ has not moved and the NULs are met by next() as damage.
                const unsigned char* q = p_;
                while ((q < end_ || more()) && *q == 0)
                    ++q;
                if (q >= end_)
                    return;
            }
            Tok t = next();
            if (t == Tok::End)
                return;
            if (t == Tok::Separator)
                continue;
            if (t != Tok::Name)
                failf("a data object's name expected at the top level");
            // A copy is needed, because the next token read overwrites text_.
            const std::string name = text_;
            if (name == "template")
                skipTemplate();
            else if (name == "Frame")
                frame(-1, 0);
            else if (name == "Mesh")
                mesh(-1);
            else if (name == "Material")
                templates_.push_back(material());
            else if (name == "AnimationSet")
                animationSet();
            else if (name == "AnimTicksPerSecond") {
                // The pattern for objects that hold nothing but values: head() consumes everything
                // up to the '{', the readers take the values, and close() insists on the '}'.
                head(name);
                file_.ticksPerSecond = readUInt();
                close(name);
            } else
                skipObject(name);
        }
    }

    // Where the parser stands, for messages about text files.
    int line() const
    {
        // Counts from the beginning on demand, as it is needed just once, for an error. This
        // relies on p_ being current when an error is thrown, so functions that work with a local
        // cursor write it back before they fail.
        int n = 1;
        for (const unsigned char* q = begin_; q < p_ && q < end_; ++q)
            n += *q == '\n';
        return n;
    }

private:
    // --- tokens ----------------------------------------------------------

    // Waits for more of a file still arriving; false at its end. Every loop
    // that comes to end_ asks here before it takes it for the file's end.
    bool more()
    {
        // Without a feed, or with the whole file in, the end of the bytes is the end of the file.
        if (end_ >= fileEnd_ || !feed_)
            return false;
        // The feed counts from the start of the file, not from where the body starts, hence
        // feedBase_ rather than begin_.
        const unsigned char* in = feedBase_ + feed_->waitBeyond(size_t(end_ - feedBase_));
        if (in <= end_) {
            // the rest cannot be read: what is in is all there is
            fileEnd_ = end_;
            return false;
        }
        // The end moves on by at least one byte here, so after a true result the caller may read
        // the byte at the old end_.
        end_ = in < fileEnd_ ? in : fileEnd_;
        return true;
    }

    // Compares with what is left instead of adding to p_, so a damaged length near 4 GB is refused
    // before any pointer is formed from it. It does not wait for more bytes, and is used by the
    // binary reader alone.
    void need(uint64_t bytes, const char* what)
    {
        if (uint64_t(end_ - p_) < bytes)
            failf("the file ends inside %s", what);
    }

    void skipSpace()
    {
        // A '#' or "//" comment runs to the end of its line. When '/' is the last byte in, the
        // byte after it has to arrive before the two cases can be told apart; a single '/' is left
        // for the caller.
        while (p_ < end_ || more()) {
            const unsigned char c = *p_;
            if (isSpace(c)) {
                ++p_;
            } else if (c == '#' || (c == '/' && (p_ + 1 < end_ || more()) && p_[1] == '/')) {
                while ((p_ < end_ || more()) && *p_ != '\n' && *p_ != '\r')
                    ++p_;
            } else {
                break;
            }
        }
    }

    // Reads one token and leaves p_ right behind it. In text the kind follows from the first byte:
    // a digit, sign or point makes a Number, whose form is not checked here, since real values are
    // read by readUInt and readFloat.
    Tok next()
    {
        if (binary_)
            return nextBinary();
        skipSpace();
        if (p_ >= end_)
            return Tok::End;
        const unsigned char c = *p_;
        if (c == '{') {
            ++p_;
            return Tok::Open;
        }
        if (c == '}') {
            ++p_;
            return Tok::Close;
        }
        if (c == ';' || c == ',') {
            ++p_;
            return Tok::Separator;
        }
        if (c == '"') {
            // `start` stays valid while the loop waits for more, because arriving bytes are added
            // to the same buffer. There are no escapes: the string ends at the next quote, and
            // line breaks within it are kept.
            const unsigned char* start = ++p_;
            while ((p_ < end_ || more()) && *p_ != '"')
                ++p_;
            if (p_ >= end_)
                failf("a string is not closed");
            text_.assign(reinterpret_cast<const char*>(start), size_t(p_ - start));
            ++p_;
            return Tok::String;
        }
        if (c == '<') {
            while ((p_ < end_ || more()) && *p_ != '>')
                ++p_;
            if (p_ >= end_)
                failf("a GUID is not closed");
            ++p_;
            return Tok::Guid;
        }
        const unsigned char* start = p_;
        while ((p_ < end_ || more()) && !isDelimiter(*p_))
            ++p_;
        text_.assign(reinterpret_cast<const char*>(start), size_t(p_ - start));
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' ? Tok::Number : Tok::Name;
    }

    uint16_t binWord()
    {
        need(2, "a token");
        const uint16_t w = le16(p_);
        p_ += 2;
        return w;
    }

    uint32_t binDWord(const char* what)
    {
        need(4, what);
        const uint32_t d = le32(p_);
        p_ += 4;
        return d;
    }

    // Reads a 16-bit token code and its payload. Whatever has a length is checked against the rest
    // of the file before p_ moves, so p_ cannot pass end_.
    Tok nextBinary()
    {
        // Must come first: after a partly used list p_ still stands among its numbers, and their
        // bytes would be taken for a token code.
        dropList();
        if (p_ >= end_)
            return Tok::End;
        const uint16_t token = binWord();
        switch (token) {
        case 1: { // name
            const uint32_t n = binDWord("a name");
            need(n, "a name");
            text_.assign(reinterpret_cast<const char*>(p_), n);
            p_ += n;
            return Tok::Name;
        }
        case 2: { // string, followed by its ';' or ','
            const uint32_t n = binDWord("a string");
            need(n, "a string");
            text_.assign(reinterpret_cast<const char*>(p_), n);
            p_ += n;
            // The separator is optional here, so that a string reads the same with or without it.
            if (end_ - p_ >= 2 && (le16(p_) == 0x13 || le16(p_) == 0x14))
                p_ += 2;
            return Tok::String;
        }
        case 3:
            // A single integer is treated as an integer list of one, so that binaryList has a
            // single case to deal with. The number itself stays at p_.
            need(4, "an integer");
            listKind_ = 6;
            listLeft_ = 1;
            return Tok::Number;
        case 5:
            need(16, "a GUID");
            p_ += 16;
            return Tok::Guid;
        case 6:
        case 7: {
            // The product is formed in 64 bits: a count of 0x40000000 times 4 would be 0 in 32
            // bits and pass the test. After it, numbers can be taken from the list without further
            // checks.
            const uint32_t n = binDWord("a list");
            const uint64_t bytes = uint64_t(n) * (token == 6 ? 4u : unsigned(floatSize_));
            need(bytes, "a list");
            listKind_ = token;
            listLeft_ = n;
            return Tok::Number;
        }
        case 0x0a:
            return Tok::Open;
        case 0x0b:
            return Tok::Close;
        case 0x13:
        case 0x14:
            return Tok::Separator;
        case 0x1f:
            text_ = "template";
            return Tok::Name;
        default:
            // These codes carry no payload, so stepping over the code alone keeps the reader in
            // step. They matter to skipBody, which passes over template definitions.
            if ((token >= 0x0c && token <= 0x12) || (token >= 0x28 && token <= 0x34))
                return Tok::Other;
            failf("unknown binary token %u", unsigned(token));
        }
    }

    // A list's numbers that nobody asked for are skipped with it.
    void dropList()
    {
        // The number size must be the one used when the list was checked: 4 for integers,
        // floatSize_ for floats.
        if (listLeft_) {
            p_ += uint64_t(listLeft_) * (listKind_ == 6 ? 4u : unsigned(floatSize_));
            listLeft_ = 0;
        }
    }

    // --- numbers ---------------------------------------------------------

    void skipNumberSeparators()
    {
        // Comments and separators may alternate, so it goes round until neither is found.
        for (;;) {
            skipSpace();
            if (p_ < end_ && (*p_ == ';' || *p_ == ','))
                ++p_;
            else
                return;
        }
    }

    void checkNumberEnd()
    {
        // Refuses text such as "12x", which would otherwise be read as 12 with the rest taken for
        // the next token. The end of the file is accepted as an end of the number.
        if ((p_ < end_ || more()) && !isDelimiter(*p_))
            failf("a number is damaged");
    }

    // Loads the next binary list when the current one is used up.
    void binaryList(int kind)
    {
        // A loop, because separators may come first and a list may be empty. One list may serve
        // several calls and a run of values may be spread over several lists: the borders between
        // lists carry no meaning.
        while (listLeft_ == 0) {
            if (end_ - p_ < 2)
                failf("the file ends where a number is expected");
            const uint16_t token = le16(p_);
            if (token == 0x13 || token == 0x14) {
                p_ += 2;
                continue;
            }
            if (token != 3 && token != 6 && token != 7)
                failf("a number expected, token %u found", unsigned(token));
            nextBinary();
        }
        // The types are not converted into each other: integer bits read as a float would give a
        // value that looks valid and is wrong.
        if (listKind_ != kind)
            failf(kind == 7 ? "a float expected, an integer found" : "an integer expected, a float found");
    }

    // Steps over the separators before a number: the common case without
    // comments stays in this loop.
    void skipToNumber()
    {
        // Works on a local pointer and writes it back once, then goes to the slower loop only when
        // a possible comment starts here.
        const unsigned char* p = p_;
        while ((p < end_ || more()) && (kClasses.of[*p] & (kSpace | kSeparator)))
            ++p;
        p_ = p;
        if (p < end_ && (*p == '#' || *p == '/'))
            skipNumberSeparators();
    }

    // Takes the next whole number in either form. In text scanUInt gets the first try; what
    // follows handles comments, ten-digit numbers and the last bytes in, and names the trouble if
    // there is any. A sign is refused.
    uint32_t readUInt()
    {
        if (binary_) {
            binaryList(6);
            --listLeft_;
            const uint32_t v = le32(p_);
            p_ += 4;
            return v;
        }
        uint32_t v;
        if (scanUInt(p_, end_, v))
            return v;
        skipToNumber();
        const unsigned char* p = p_;
        if (p >= end_ || unsigned(*p - '0') >= 10)
            failf(p >= end_ ? "the file ends where a number is expected" : "a whole number expected");
        uint64_t value = 0;
        const unsigned char* const digits = p;
        while ((p < end_ || more()) && unsigned(*p - '0') < 10)
            value = value * 10 + unsigned(*p++ - '0');
        // Both tests are needed: a very long run of digits can wrap the 64-bit value round to
        // something small, and then the digit count gives it away. Ten digits cannot wrap it, but
        // may exceed 32 bits, as 4294967296 does.
        if (p - digits > 10 || value > 0xFFFFFFFFu)
            failf("a number is too large");
        p_ = p;
        checkNumberEnd();
        return uint32_t(value);
    }

    // Takes the next float in either form; 8-byte floats of a binary file are narrowed. For text
    // there are three stages: scanFloat for short decimals, then the division below for up to 15
    // digits, and parseFloat for the rest.
    float readFloat()
    {
        if (binary_) {
            binaryList(7);
            --listLeft_;
            float v;
            if (floatSize_ == 8) {
                double d;
                // Copied rather than read through a cast pointer, as the numbers in a binary file
                // need not be aligned.
                std::memcpy(&d, p_, 8);
                v = float(d);
            } else {
                std::memcpy(&v, p_, 4);
            }
            p_ += floatSize_;
            return v;
        }
        float value;
        if (scanFloat(p_, end_, value))
            return value;
        skipToNumber();
        const unsigned char* p = p_;
        if (p >= end_)
            failf("the file ends where a number is expected");
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = *p++ == '-';
        // Marks the place behind the sign, because parseFloat hands the text to from_chars, which
        // does not accept a '+'. The sign is kept in `negative` and applied at the end.
        const unsigned char* const digits = p;
        uint64_t mantissa = 0;
        // The mantissa may wrap on a long number. That does no harm: `count` is then above 15, and
        // the value is made from the text instead.
        while ((p < end_ || more()) && unsigned(*p - '0') < 10)
            mantissa = mantissa * 10 + unsigned(*p++ - '0');
        long count = p - digits;
        int exponent = 0;
        if ((p < end_ || more()) && *p == '.') {
            const unsigned char* fraction = ++p;
            while ((p < end_ || more()) && unsigned(*p - '0') < 10)
                mantissa = mantissa * 10 + unsigned(*p++ - '0');
            // Minus the number of fraction digits: "0.125" gives the mantissa 125 and -3, so the
            // value is 125 / 1000.
            exponent = -int(p - fraction);
            count += p - fraction;
        }
        if (count == 0)
            failf("a number expected");
        bool exponentPart = false;
        if ((p < end_ || more()) && (*p == 'e' || *p == 'E')) {
            exponentPart = true;
            ++p;
            if ((p < end_ || more()) && (*p == '-' || *p == '+'))
                ++p;
            // An exponent letter without digits is refused here. The digits are just stepped over,
            // since parseFloat reads them again from the text.
            if ((p >= end_ && !more()) || unsigned(*p - '0') >= 10)
                failf("a number is damaged");
            while ((p < end_ || more()) && unsigned(*p - '0') < 10)
                ++p;
        }
        // Set before the check, so that an error reports the line of this number.
        p_ = p;
        checkNumberEnd();
        // Few digits and a small power of ten: exact enough, as above.
        if (!exponentPart && count <= 15 && exponent >= -8) {
            const double value = double(mantissa) / kPow10[-exponent];
            return float(negative ? -value : value);
        }
        return parseFloat(digits, p, negative);
    }

    // Any other number, correctly rounded.
    static float parseFloat(const unsigned char* first, const unsigned char* last, bool negative)
    {
        float value = 0;
        const auto [ptr, error] = std::from_chars(reinterpret_cast<const char*>(first),
            reinterpret_cast<const char*>(last), value, std::chars_format::general);
        if (error != std::errc() || ptr != reinterpret_cast<const char*>(last)) {
            // out of range: the C library gives infinity or the nearest
            // value towards zero
            char text[400];
            const size_t n = std::min(sizeof text - 1, size_t(last - first));
            std::memcpy(text, first, n);
            text[n] = 0;
            value = std::strtof(text, nullptr);
        }
        return negative ? -value : value;
    }

    // The two readers below keep the position in a register through a list
    // of numbers, and leave anything unusual to the careful readers above.
    uint32_t readUIntAt(const unsigned char*& p)
    {
        // Binary numbers take the careful way, because they depend on listLeft_. While these two
        // are in use, the caller's `p` is the valid position and p_ may lag behind; it must be
        // written back before anything else reads.
        uint32_t v;
        if (!binary_ && scanUInt(p, end_, v))
            return v;
        p_ = p;
        v = readUInt();
        p = p_;
        return v;
    }

    float readFloatAt(const unsigned char*& p)
    {
        float v;
        if (!binary_ && scanFloat(p, end_, v))
            return v;
        p_ = p;
        v = readFloat();
        p = p_;
        return v;
    }

    // Fills `count` values that the caller has made room for. Several properties can be read with
    // successive calls, as the values need not be grouped in the file.
    void readFloats(float* out, size_t count)
    {
        const unsigned char* p = p_;
        for (size_t i = 0; i < count; ++i)
            out[i] = readFloatAt(p);
        p_ = p;
    }

    // Polygons: a corner count, then that many indices below `limit`, each
    // list checked as readCount does; `indices` gets them one after the other.
    // With `corners` already filled (MeshNormals), each count must match it.
    void readFaces(uint32_t faces, VeFillList<uint32_t>& corners, bool matchCorners, VeFillList<uint32_t>& indices,
        uint32_t limit, const char* type)
    {
        const unsigned char* p = p_;
        size_t at = indices.size();
        // A first guess, corrected below. Two faces of four corners start with room for 6; the
        // second face needs 8, so the list grows to 12 and is cut back to 8 at the end.
        indices.resize(at + size_t(faces) * 3); // triangles, as a rule
        for (uint32_t f = 0; f < faces; ++f) {
            const uint32_t n = readUIntAt(p);
            // Brought up to date for the error messages about this face, which take their line
            // number from p_.
            p_ = p;
            if (matchCorners) {
                if (n != corners[f])
                    failf("MeshNormals: face %u has %u corners, the mesh's face %u", unsigned(f), unsigned(n),
                        unsigned(corners[f]));
            } else {
                // Tested before `indices` grows for this face, so a damaged corner count cannot
                // ask for a huge list. It measures against fileEnd_, as a file still arriving may
                // hold more than is in yet.
                if (uint64_t(n) * (binary_ ? 4 : 1) > uint64_t(fileEnd_ - p))
                    failf("Mesh face: %u entries, more than the file holds", unsigned(n));
                if (n < 3)
                    failf("Mesh: face %u has %u corners", unsigned(f), unsigned(n));
                corners[f] = n;
            }
            // Growing at least to double the size keeps the copying small when many faces have
            // more than three corners. `out` is fetched after this, since growing may move the
            // list.
            if (indices.size() < at + n)
                indices.resize(std::max(at + n, indices.size() * 2));
            uint32_t* out = indices.data() + at;
            for (uint32_t c = 0; c < n; ++c) {
                const uint32_t index = readUIntAt(p);
                // From here on the indices may be used on a list of `limit` elements without
                // another test.
                if (index >= limit) {
                    p_ = p;
                    if (matchCorners)
                        failf("MeshNormals: face %u names normal %u of %u", unsigned(f), unsigned(index),
                            unsigned(limit));
                    failf("%s: face %u names vertex %u of %u", type, unsigned(f), unsigned(index), unsigned(limit));
                }
                out[c] = index;
            }
            at += n;
        }
        p_ = p;
        indices.resize(at);
    }

    // A count of items that take `numbersEach` numbers: the rest of the file
    // must be able to hold them (a text number takes a byte at the least, a
    // binary one four), so a damaged count cannot make us reserve gigabytes.
    uint32_t readCount(unsigned numbersEach, const char* what)
    {
        const uint32_t n = readUInt();
        // For example, a text count of 5 vertices takes at least 15 bytes; with 12 bytes left in
        // the file it is refused before anything is reserved.
        const uint64_t bytesEach = uint64_t(numbersEach) * (binary_ ? 4 : 1);
        if (uint64_t(n) * bytesEach > uint64_t(fileEnd_ - p_))
            failf("%s: %u entries, more than the file holds", what, unsigned(n));
        return n;
    }

    std::string readString(const char* what)
    {
        // A string may follow other values, so the separators left over from them are passed over
        // first.
        Tok t;
        do
            t = next();
        while (t == Tok::Separator);
        if (t != Tok::String)
            failf("%s: a string expected", what);
        return text_;
    }

    // --- objects ---------------------------------------------------------

    // After an object's type: an optional name and GUID, then '{' and an
    // optional GUID. Returns the name.
    std::string head(const std::string& type)
    {
        std::string name;
        for (;;) {
            Tok t = next();
            if (t == Tok::Open)
                break;
            // A second name is not accepted: it falls through to the GUID test and is refused. An
            // object without a name gives an empty string.
            if (t == Tok::Name && name.empty())
                name = text_;
            else if (t != Tok::Guid)
                failf("%s: '{' expected", type.c_str());
        }
        // a GUID may open the body
        if (binary_) {
            if (end_ - p_ >= 2 && le16(p_) == 5)
                nextBinary();
        } else {
            skipSpace();
            if (p_ < end_ && *p_ == '<')
                next();
        }
        return name;
    }

    // Takes the separators left after the last value and then the '}'. Extra values in a text file
    // are an error; in a binary file, unused numbers of the current list are dropped by
    // nextBinary.
    void close(const std::string& type)
    {
        for (;;) {
            Tok t = next();
            if (t == Tok::Close)
                return;
            if (t != Tok::Separator)
                failf(t == Tok::End ? "%s: the file ends before its '}'" : "%s: '}' expected", type.c_str());
        }
    }

    // The rest of an object whose '{' has been read, nested objects included.
    void skipBody(const std::string& type)
    {
        // Counts braces as tokens, not as bytes, so a '}' inside a string or a comment does not
        // end the object.
        int depth = 1;
        while (depth > 0) {
            Tok t = next();
            if (t == Tok::Open)
                ++depth;
            else if (t == Tok::Close)
                --depth;
            else if (t == Tok::End)
                failf("%s: the file ends before its '}'", type.c_str());
        }
    }

    void skipObject(const std::string& type)
    {
        head(type);
        skipBody(type);
    }

    void skipTemplate()
    {
        Tok t = next();
        if (t != Tok::Name)
            failf("template: a name expected");
        const std::string name = "template " + text_;
        if (next() != Tok::Open)
            failf("%s: '{' expected", name.c_str());
        skipBody(name);
    }

    // "{ name }" inside an object, with its '{' read.
    std::string reference(const char* within)
    {
        // A reference may hold a name, a GUID or both. With just a GUID the result is empty, as
        // GUIDs are not kept.
        std::string name;
        for (;;) {
            Tok t = next();
            if (t == Tok::Close)
                return name;
            if (t == Tok::Name && name.empty())
                name = text_;
            else if (t != Tok::Guid)
                failf("%s: a damaged reference", within);
        }
    }

    // Steps to the next child of an object; false at its '}'.
    bool child(const char* within, std::string& name, bool& isReference)
    {
        // For a child object it returns with the type name read and the '{' still to come; the
        // caller must then consume the object completely before calling again. A reference has
        // been consumed already, and `name` is its target. Numbers between children are refused.
        for (;;) {
            Tok t = next();
            if (t == Tok::Close)
                return false;
            if (t == Tok::Separator)
                continue;
            if (t == Tok::Name) {
                name = text_;
                isReference = false;
                return true;
            }
            if (t == Tok::Open) {
                name = reference(within);
                isReference = true;
                return true;
            }
            if (t == Tok::End)
                failf("%s: the file ends before its '}'", within);
            failf("%s: unexpected data", within);
        }
    }

    void frame(int parent, int depth)
    {
        // The outermost frame has depth 0, so 256 levels are accepted and the next one is refused.
        if (depth >= kMaxFrameDepth)
            failf("Frame: nested deeper than %d", kMaxFrameDepth);
        SVeXFrame f;
        f.name = head("Frame");
        f.parent = parent;
        // Kept as an index, because nested frames add to file_.frames and may move it, which would
        // invalidate a reference. The frame is added before its children are read, so a parent's
        // index is lower than its children's.
        const int index = int(file_.frames.size());
        file_.frames.push_back(f);
        std::string name;
        bool isReference;
        while (child("Frame", name, isReference)) {
            // References have been read completely by child(), so there is nothing left to skip.
            if (isReference)
                continue;
            if (name == "Frame") {
                frame(index, depth + 1);
            } else if (name == "FrameTransformMatrix") {
                head(name);
                // Replaces the identity matrix that a frame without this object keeps.
                readFloats(file_.frames[size_t(index)].matrix, 16);
                close(name);
            } else if (name == "Mesh") {
                mesh(index);
            } else {
                skipObject(name);
            }
        }
    }

    // Reads vertices and faces first, in that fixed order, then the optional parts in whichever
    // order they come. The mesh is built as a local and moved into the file at the end, so a
    // failure leaves no half-read mesh behind.
    void mesh(int frameIndex)
    {
        // The lists of a mesh of an earlier file keep their memory.
        SVeXMesh m;
        if (!spare_.empty()) {
            m = std::move(spare_.back());
            spare_.pop_back();
            m.clear();
        }
        m.frame = frameIndex;
        m.name = head("Mesh");
        const uint32_t nv = readCount(3, "Mesh vertices");
        m.vertexCount = nv;
        // The new room is not cleared, so it holds arbitrary values until the next line has filled
        // it.
        m.positions.resize(size_t(nv) * 3);
        readFloats(m.positions.data(), m.positions.size());
        // Four numbers are the least a face can take: its corner count and three indices.
        const uint32_t nf = readCount(4, "Mesh faces");
        m.faceCorners.resize(nf);
        m.faceIndices.clear();
        // Remembers where the face text lies, from just behind the face count to behind the last
        // index, for sameFacesAsText. Binary files get an empty range, which turns the comparison
        // off.
        faceText_ = p_;
        readFaces(nf, m.faceCorners, false, m.faceIndices, nv, "Mesh");
        faceTextEnd_ = binary_ ? faceText_ : p_;
        std::vector<float> declUv;
        std::string name;
        bool isReference;
        while (child("Mesh", name, isReference)) {
            if (isReference)
                continue;
            if (name == "MeshNormals")
                normals(m);
            else if (name == "MeshTextureCoords") {
                head(name);
                const uint32_t n = readCount(2, "MeshTextureCoords");
                // Must match, because the coordinates have no index of their own: they belong to
                // the vertices by position.
                if (n != nv)
                    failf("MeshTextureCoords: %u coordinates for %u vertices", unsigned(n), unsigned(nv));
                m.uv.resize(size_t(n) * 2);
                readFloats(m.uv.data(), m.uv.size());
                close(name);
            } else if (name == "MeshVertexColors") {
                vertexColours(m);
            } else if (name == "MeshMaterialList") {
                materialList(m);
            } else if (name == "FVFData") {
                fvfData(m);
            } else if (name == "DeclData") {
                declData(m, declUv);
            } else if (name == "SkinWeights") {
                skinWeights(m);
            } else {
                skipObject(name);
            }
        }
        // Left to the end so that MeshTextureCoords wins over DeclData whichever of them comes
        // first in the file.
        if (m.uv.empty())
            m.uv.assign(declUv.begin(), declUv.end());
        // Checked once all children are read. A mesh without materials may use index 0 and no
        // other, so later code can treat that as a default.
        const uint32_t materials = uint32_t(m.materials.size());
        for (size_t f = 0; f < m.faceMaterials.size(); ++f)
            if (m.faceMaterials[f] >= (materials ? materials : 1))
                failf("MeshMaterialList: face %u uses material %u of %u", unsigned(f), unsigned(m.faceMaterials[f]),
                    unsigned(materials));
        file_.meshes.push_back(std::move(m));
    }

    // The normals have their own list and their own index per corner. The face count must equal
    // the mesh's, as the corner counts are compared face by face and normalIndices runs parallel
    // to faceIndices.
    void normals(SVeXMesh& m)
    {
        head("MeshNormals");
        const uint32_t nn = readCount(3, "MeshNormals");
        m.normals.resize(size_t(nn) * 3);
        readFloats(m.normals.data(), m.normals.size());
        const uint32_t nf = readCount(4, "MeshNormals faces");
        if (nf != m.faceCorners.size())
            failf("MeshNormals: %u faces for a mesh of %u", unsigned(nf), unsigned(m.faceCorners.size()));
        m.normalIndices.clear();
        // The text comparison consumes nothing when it fails, so readFaces can start from the same
        // place.
        if (!sameFacesAsText(m, nn))
            readFaces(nf, m.faceCorners, true, m.normalIndices, nn, "MeshNormals");
        close("MeshNormals");
    }

    // Exporters often write the normals' face list just as the mesh's. Where
    // the text is the same byte for byte (and the number after it ends where
    // it did), so are the indices: they are taken over when every one names
    // a normal, and the text stepped over.
    bool sameFacesAsText(SVeXMesh& m, uint32_t normalCount)
    {
        const size_t n = size_t(faceTextEnd_ - faceText_);
        if (n == 0)
            return false;
        // Waits for one byte more than the text is long: that byte shows whether the last number
        // ends there.
        while (size_t(end_ - p_) <= n && more()) {
        }
        // If the mesh's list ends in "7" and this one in "75", the first n bytes are equal but the
        // last index is not. The byte after them, '5', is no delimiter and gives it away.
        if (size_t(end_ - p_) < n || std::memcmp(p_, faceText_, n) != 0 ||
            (size_t(end_ - p_) > n && !isDelimiter(p_[n])))
            return false;
        uint32_t largest = 0;
        for (const uint32_t index : m.faceIndices)
            largest = std::max(largest, index);
        if (!m.faceIndices.empty() && largest >= normalCount)
            return false; // read them, to name the first that does not
        // Equal text means equal corner counts as well, so faceCorners holds for both lists and
        // needs no comparison.
        m.normalIndices.resize(m.faceIndices.size());
        std::memcpy(m.normalIndices.data(), m.faceIndices.data(), m.faceIndices.size() * sizeof(uint32_t));
        p_ += n;
        return true;
    }

    static uint32_t colourOf(const float rgba[4])
    {
        // Limits the value to 0..1 before scaling; a NaN fails the first comparison and becomes 0.
        // Red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF8000, with 127.5 rounded up to 128.
        auto byte = [](float v) { return uint32_t(std::lround((v > 0 ? (v < 1 ? v : 1) : 0) * 255.0f)); };
        return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
    }

    void vertexColours(SVeXMesh& m)
    {
        head("MeshVertexColors");
        const uint32_t n = readCount(5, "MeshVertexColors");
        // Vertices that the list does not name stay opaque white. If one is named twice, the later
        // colour holds.
        m.colours.assign(m.vertexCount, 0xFFFFFFFFu);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t index = readUInt();
            if (index >= m.vertexCount)
                failf("MeshVertexColors: colour %u names vertex %u of %u", unsigned(i), unsigned(index),
                    unsigned(m.vertexCount));
            float rgba[4];
            readFloats(rgba, 4);
            m.colours[index] = colourOf(rgba);
        }
        close("MeshVertexColors");
    }

    void materialList(SVeXMesh& m)
    {
        head("MeshMaterialList");
        // The number still has to be read, or it would be taken for the count of face entries that
        // follows.
        readUInt(); // the material count: the materials that follow are what counts
        const uint32_t n = readCount(1, "MeshMaterialList");
        std::vector<uint32_t> indices(n);
        for (uint32_t i = 0; i < n; ++i)
            indices[i] = readUInt();
        // A short list gives the remaining faces its last material.
        m.faceMaterials.resize(m.faceCorners.size());
        // With the entries 0, 2 for four faces, the result is 0, 2, 2, 2. An empty list gives
        // material 0 throughout, and entries beyond the last face are dropped.
        for (size_t f = 0; f < m.faceMaterials.size(); ++f)
            m.faceMaterials[f] = f < n ? indices[f] : (n ? indices[n - 1] : 0);
        m.materials.clear();
        std::string name;
        bool isReference;
        while (child("MeshMaterialList", name, isReference)) {
            if (isReference) {
                const SVeXMaterial* found = nullptr;
                // Runs to the end on purpose of the comparison: when several top-level materials
                // share the name, the last one read is taken. Only those that come before this
                // mesh are in templates_.
                for (const SVeXMaterial& t : templates_)
                    if (t.name == name)
                        found = &t;
                if (!found)
                    failf("MeshMaterialList: material '%s' is not in the file", name.c_str());
                // A copy, so meshes that share a material in the file each own theirs afterwards.
                m.materials.push_back(*found);
            } else if (name == "Material") {
                m.materials.push_back(material());
            } else {
                skipObject(name);
            }
        }
    }

    // Used both for top-level materials and for those written inside a mesh's list. The four
    // groups of numbers have a fixed order; the nested objects may come in any order, and several
    // texture names are kept in sequence.
    SVeXMaterial material()
    {
        SVeXMaterial mat;
        mat.name = head("Material");
        readFloats(mat.diffuse, 4);
        mat.power = readFloat();
        readFloats(mat.specular, 3);
        readFloats(mat.emissive, 3);
        std::string name;
        bool isReference;
        while (child("Material", name, isReference)) {
            if (isReference)
                continue;
            if (strcasecmp(name.c_str(), "TextureFilename") == 0) {
                head(name);
                mat.textures.push_back(readString("TextureFilename"));
                close(name);
            } else if (strcasecmp(name.c_str(), "NormalmapFilename") == 0) {
                head(name);
                mat.normalMap = readString("NormalmapFilename");
                close(name);
            } else if (name == "EffectInstance") {
                head(name);
                mat.effect = readString("EffectInstance");
                // The '{' was consumed by head() and the effect's name is read, so the remainder
                // is skipped up to its '}'. skipObject would look for a new '{' here.
                skipBody(name); // its parameters
            } else {
                skipObject(name);
            }
        }
        return mat;
    }

    void fvfData(SVeXMesh& m)
    {
        head("FVFData");
        const uint32_t fvf = readUInt();
        const uint32_t n = readCount(1, "FVFData");
        std::vector<uint32_t> data(n);
        for (uint32_t i = 0; i < n; ++i)
            data[i] = readUInt();
        close("FVFData");
        // The extra data holds, per vertex, the coordinate sets after the
        // first: take the second set when the format has one.
        const uint32_t sets = (fvf >> 8) & 0xF;
        const uint32_t nv = m.vertexCount;
        // `nv` is tested before it divides. The values must spread evenly over the vertices, at
        // least two each; otherwise the object is ignored rather than refused.
        if (sets >= 2 && nv && n % nv == 0 && n / nv >= 2) {
            const uint32_t stride = n / nv;
            m.uv2.resize(size_t(nv) * 2);
            for (uint32_t v = 0; v < nv; ++v) {
                // The values were read as integers but are the bit patterns of floats, so the 8
                // bytes are copied instead of converted. The first two values of a vertex are
                // taken as its second coordinates.
                std::memcpy(&m.uv2[size_t(v) * 2], &data[size_t(v) * stride], 8);
            }
        }
    }

    void declData(SVeXMesh& m, std::vector<float>& declUv)
    {
        // Bytes of each vertex element type.
        static const uint8_t kTypeBytes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
        head("DeclData");
        const uint32_t ne = readCount(4, "DeclData elements");
        struct Element {
            uint32_t type, usage, index, offset;
        };
        std::vector<Element> elements(ne);
        // Elements lie in a vertex without gaps, in the order of declaration. Types 2 and 1 take
        // 12 and 8 bytes, so their offsets are 0 and 12 and the stride is 20.
        uint32_t stride = 0;
        for (uint32_t e = 0; e < ne; ++e) {
            Element& el = elements[e];
            el.type = readUInt();
            readUInt(); // method
            el.usage = readUInt();
            el.index = readUInt();
            // Checked before the type is used as an index into kTypeBytes.
            if (el.type >= sizeof kTypeBytes)
                failf("DeclData: element %u has the unknown type %u", unsigned(e), unsigned(el.type));
            el.offset = stride;
            stride += kTypeBytes[el.type];
        }
        const uint32_t n = readCount(1, "DeclData");
        // The size must match exactly, as this is what keeps the copies below inside `data`. With
        // a stride of 20 and 3 vertices, 15 values are expected.
        if (uint64_t(n) * 4 != uint64_t(stride) * m.vertexCount)
            failf("DeclData: %u values for %u vertices of %u bytes", unsigned(n), unsigned(m.vertexCount),
                unsigned(stride));
        std::vector<uint32_t> data(n);
        for (uint32_t i = 0; i < n; ++i)
            data[i] = readUInt();
        close("DeclData");
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
        const uint32_t nv = m.vertexCount;
        // Picks out the elements that have a place in the mesh and ignores the rest. A usage
        // counts only together with the expected type, so a normal in a packed format is passed
        // over.
        for (const Element& el : elements) {
            std::vector<float>* floats = nullptr;
            size_t width = 0;
            if (el.usage == 3 && el.type == 2) { // normal, 3 floats
                floats = &m.vertexNormals;
                width = 3;
            } else if (el.usage == 5 && el.type == 1 && el.index == 0) { // first coordinates
                floats = &declUv;
                width = 2;
            } else if (el.usage == 5 && el.type == 1 && el.index == 1) { // second coordinates
                floats = &m.uv2;
                width = 2;
            } else if (el.usage == 10 && el.type == 4 && el.index == 0 && m.colours.empty()) { // ARGB colour
                // Taken only while there are no colours yet. MeshVertexColors coming later
                // replaces these, so it wins in either order.
                m.colours.resize(nv);
                for (uint32_t v = 0; v < nv; ++v)
                    std::memcpy(&m.colours[v], bytes + size_t(v) * stride + el.offset, 4);
            }
            if (floats) {
                floats->resize(size_t(nv) * width);
                for (uint32_t v = 0; v < nv; ++v)
                    std::memcpy(&(*floats)[size_t(v) * width], bytes + size_t(v) * stride + el.offset, width * 4);
            }
        }
    }

    void skinWeights(SVeXMesh& m)
    {
        head("SkinWeights");
        SVeXSkin skin;
        if (!spareSkins_.empty()) {
            // A pooled skin still holds old values. Name, both lists and the matrix are
            // overwritten below, so nothing of the earlier file remains but the memory.
            skin = std::move(spareSkins_.back());
            spareSkins_.pop_back();
        }
        skin.frame = readString("SkinWeights");
        // Two numbers per entry, since the list of vertices is followed by a list of weights of
        // the same length.
        const uint32_t n = readCount(2, "SkinWeights");
        skin.vertices.resize(n);
        skin.weights.resize(n);
        const unsigned char* p = p_;
        for (uint32_t i = 0; i < n; ++i) {
            skin.vertices[i] = readUIntAt(p);
            if (skin.vertices[i] >= m.vertexCount) {
                // Written back so that the error names the line of the bad index.
                p_ = p;
                failf("SkinWeights '%s': weight %u names vertex %u of %u", skin.frame.c_str(), unsigned(i),
                    unsigned(skin.vertices[i]), unsigned(m.vertexCount));
            }
        }
        p_ = p;
        readFloats(skin.weights.data(), n);
        readFloats(skin.offset, 16);
        close("SkinWeights");
        m.skins.push_back(std::move(skin));
    }

    // A set contributes its name, which may be empty, while its animations go into one common list
    // for the file. Which set an animation came from is not kept.
    void animationSet()
    {
        file_.animationSets.push_back(head("AnimationSet"));
        std::string name;
        bool isReference;
        while (child("AnimationSet", name, isReference)) {
            if (isReference)
                continue;
            if (name == "Animation")
                animation();
            else
                skipObject(name);
        }
    }

    void animation()
    {
        head("Animation");
        SVeXAnimation a;
        std::string name;
        bool isReference;
        while (child("Animation", name, isReference)) {
            // The reference names the frame that the keys move; with several, the last one holds.
            // It may come before or after the keys.
            if (isReference)
                a.frame = name;
            else if (name == "AnimationKey")
                animationKey(a);
            else
                skipObject(name);
        }
        // Keys without a frame have nothing to move and are dropped without an error.
        if (!a.frame.empty())
            file_.animations.push_back(std::move(a));
    }

    void animationKey(SVeXAnimation& a)
    {
        // Numbers per key, by key type. The range check on `type` below must stay ahead of any use
        // of this table. Types 3 and 4 both hold matrices and go into the same list.
        static const uint32_t kValues[] = {4, 3, 3, 16, 16};
        head("AnimationKey");
        const uint32_t type = readUInt();
        if (type > 4)
            failf("AnimationKey: unknown key type %u", unsigned(type));
        // Besides its values, a key has a time and a value count: a rotation takes 6 numbers, a
        // matrix 18.
        const uint32_t n = readCount(2 + kValues[type], "AnimationKey");
        std::vector<SVeXAnimation::Key>& keys =
            type == 0 ? a.rotations : type == 1 ? a.scales : type == 2 ? a.positions : a.matrices;
        // Adds to what is there, so several AnimationKey objects of one type are joined in file
        // order; the keys are not sorted by time.
        keys.reserve(keys.size() + n);
        for (uint32_t i = 0; i < n; ++i) {
            SVeXAnimation::Key key{};
            key.time = readUInt();
            const uint32_t count = readUInt();
            // The count in the file must agree with the type. This also keeps readFloats within
            // the 16 values that a key has room for.
            if (count != kValues[type])
                failf("AnimationKey: key %u has %u values, type %u takes %u", unsigned(i), unsigned(count),
                    unsigned(type), unsigned(kValues[type]));
            readFloats(key.value, count);
            keys.push_back(key);
        }
        close("AnimationKey");
    }

    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
    // Where the file is expected to end, at or beyond end_. Counts are measured against it; more()
    // moves it back to end_ when the rest cannot be read.
    const unsigned char* fileEnd_;
    IVeXByteFeed* feed_;
    const unsigned char* feedBase_;
    bool binary_;
    int floatSize_;
    SVeXFile& file_;
    std::vector<SVeXMesh>& spare_;
    std::vector<SVeXSkin> spareSkins_;
    std::string text_;
    // Valid while listLeft_ is not 0: 6 for integers, 7 for floats, as in the binary token codes.
    // p_ then stands on the next number of the list.
    int listKind_ = 0;
    uint32_t listLeft_ = 0;
    std::vector<SVeXMaterial> templates_; // top-level materials that lists name
    // The text of the current mesh's face list (none in binary files).
    const unsigned char* faceText_ = nullptr;
    const unsigned char* faceTextEnd_ = nullptr;
};

} // namespace

// Unpacks a total size followed by blocks, each with its unpacked size, its packed size, the mark
// "CK" and raw deflate data. On failure `out` may hold the blocks unpacked so far and `problem`
// says which block failed.
bool veInflateMsZip(const unsigned char* data, size_t size, std::vector<unsigned char>& out, std::string& problem)
{
    out.clear();
    if (size < 4) {
        problem = "the compressed data is missing";
        return false;
    }
    const uint32_t total = le32(data);
    z_stream zs{};
    // Negative window bits select raw deflate data, without the zlib header and checksum, which
    // these blocks do not have.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
        problem = "the decompressor cannot start";
        return false;
    }
    size_t pos = 4;
    int block = 0;
    bool ok = true;
    char text[160];
    while (pos < size) {
        // Six bytes cover the two sizes and the mark, so all of them can be read without another
        // test.
        if (size - pos < 6) {
            snprintf(text, sizeof text, "compressed block %d is cut short", block);
            ok = false;
            break;
        }
        const uint16_t unpacked = le16(data + pos);
        const uint16_t packed = le16(data + pos + 2);
        pos += 4;
        if (data[pos] != 'C' || data[pos + 1] != 'K') {
            snprintf(text, sizeof text, "compressed block %d lacks its CK mark", block);
            ok = false;
            break;
        }
        // The packed size includes the two bytes of the mark, hence the lower limit of 2 and the
        // subtraction where the input is set up.
        if (packed < 2 || packed > size - pos) {
            snprintf(text, sizeof text, "compressed block %d is cut short", block);
            ok = false;
            break;
        }
        if (unpacked > 32768 || out.size() + unpacked > kMaxUnpackedBytes) {
            snprintf(text, sizeof text, "compressed block %d unpacks to %u bytes", block, unsigned(unpacked));
            ok = false;
            break;
        }
        // Every block is a deflate stream of its own, yet may refer back to data of earlier
        // blocks. So the stream state is reset and the last 32 KB of output, or what there is of
        // it, are given back as the dictionary.
        inflateReset(&zs);
        if (!out.empty()) {
            const size_t window = out.size() < 32768 ? out.size() : 32768;
            inflateSetDictionary(&zs, out.data() + out.size() - window, uInt(window));
        }
        const size_t start = out.size();
        // Done after the dictionary has been set, since growing may move `out`; zlib keeps its own
        // copy of the window. next_out must be taken from the new place.
        out.resize(start + unpacked);
        zs.next_in = const_cast<Bytef*>(data + pos + 2);
        zs.avail_in = uInt(packed - 2);
        zs.next_out = out.data() + start;
        zs.avail_out = unpacked;
        const int result = inflate(&zs, Z_FINISH);
        // The block must both end here and fill its announced size. Ending early would leave zero
        // bytes in the middle of the output.
        if (result != Z_STREAM_END || zs.avail_out != 0) {
            snprintf(text, sizeof text, "compressed block %d is damaged", block);
            ok = false;
            break;
        }
        pos += packed;
        ++block;
    }
    inflateEnd(&zs);
    // The total may count the 16-byte file header, which is not part of `out`, or leave it out;
    // both are accepted.
    if (ok && total != out.size() + 16 && total != out.size()) {
        snprintf(text, sizeof text, "unpacked %zu bytes where the header says %u", out.size() + 16, unsigned(total));
        ok = false;
    }
    if (!ok)
        problem = text;
    return ok;
}

// For a file that is completely in memory: all bytes are ready and there is no feed.
bool veReadXFile(const unsigned char* data, size_t size, SVeXFile& out, std::string& problem)
{
    return veReadXFile(data, size, size, nullptr, out, problem);
}

// Reads a file of which the first `ready` bytes are in, with `feed` reporting the others as they
// reach the buffer at `data`. When parsing fails, `out` keeps the objects completed before the
// error, so the caller must go by the return value. On success `problem` is not touched.
bool veReadXFile(const unsigned char* data, size_t size, size_t ready, IVeXByteFeed* feed, SVeXFile& out,
    std::string& problem)
{
    // The meshes of the previous file are taken out before `out` is reset, so that the parser can
    // reuse the memory of their lists.
    std::vector<SVeXMesh> spare;
    spare.swap(out.meshes);
    out = SVeXFile();
    ready = std::min(ready, size);
    // Waits until the first `bytes` are in; a file whose rest cannot be read
    // ends where its bytes do.
    auto await = [&](size_t bytes) {
        bytes = std::min(bytes, size);
        while (ready < bytes) {
            // Limited to `size`, and progress is demanded: a feed that reports nothing new has
            // ended, and the file is then treated as being as long as what arrived.
            const size_t in = feed ? std::min(feed->waitBeyond(ready), size) : ready;
            if (in <= ready) {
                size = ready;
                return;
            }
            ready = in;
        }
    };
    // The header is needed in full before any of it is looked at; a shorter file fails the size
    // test that follows.
    await(16);
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        problem = "not a .x file (no \"xof \" header)";
        return false;
    }
    const std::string format(reinterpret_cast<const char*>(data) + 8, 4);
    const std::string floats(reinterpret_cast<const char*>(data) + 12, 4);
    if (format == "txt " || format == "tzip")
        out.binary = false;
    else if (format == "bin " || format == "bzip")
        out.binary = true;
    else {
        problem = "unknown format '" + format + "'";
        return false;
    }
    // The second letter tells the packed formats from the plain ones: "tzip" and "bzip" against
    // "txt " and "bin ".
    out.compressed = format[1] == 'z';
    int floatSize = 4;
    if (floats == "0064")
        floatSize = 8;
    else if (floats != "0032") {
        problem = "unknown float size '" + floats + "'";
        return false;
    }
    // Only text is read while it arrives.
    if (out.binary || out.compressed)
        await(size);
    // Declared outside the branch because the parser reads from this buffer until the end of the
    // function.
    std::vector<unsigned char> unpacked;
    const unsigned char* body = data + 16;
    const unsigned char* end = data + size;
    const unsigned char* in = data + ready;
    if (out.compressed) {
        if (!veInflateMsZip(body, size - 16, unpacked, problem))
            return false;
        body = unpacked.data();
        // Unpacked data is complete, so both ends are the same and the parser gets no feed. `data`
        // would not be a fitting base for it either, as the body now lies in another buffer.
        end = in = body + unpacked.size();
    }
    XParser parser(body, in, out.binary, floatSize, out, spare, end, out.compressed ? nullptr : feed, data);
    try {
        parser.parse();
    } catch (const XError& e) {
        problem = e.text;
        // Binary files have no lines to point at. For a packed text file the line is one of the
        // unpacked text.
        if (!out.binary)
            problem += " (line " + std::to_string(parser.line()) + ")";
        return false;
    }
    return true;
}
