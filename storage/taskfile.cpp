#include "storage/taskfile.h"

#include "storage/delay.h"

#include "platform/atomicfile.h"
#include "platform/error.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The entry and line readers take the whole file into memory and walk it once with plain
// pointers into the bytes; the counting pass, which needs only the line breaks, streams it.
// Nothing is allocated per line: the targets share the file's buffer, and the line reader copies
// runs of lines at a time, or nothing at all when the file needs no change.

namespace {

constexpr char byteOrderMark[] = "\xef\xbb\xbf";
constexpr qsizetype markSize = sizeof byteOrderMark - 1;

// What the readers see of a file.
struct TaskBytes
{
    QByteArrayView mark; // the UTF-8 byte-order mark the file begins with, or nothing
    QByteArrayView lines; // after the mark, up to the first 0x1A: nothing behind it is read
    char lineBreak; // the byte that ends a line
};

// A file with no CR before its end has lines ended by LF alone, as editors on Linux write them:
// under the CR rules it would be one single line, which can hold no useful task.
TaskBytes taskBytes(const QByteArray &data)
{
    QByteArrayView bytes(data);
    QByteArrayView mark;
    if (bytes.startsWith(QByteArrayView(byteOrderMark, markSize))) {
        mark = bytes.first(markSize);
        bytes = bytes.sliced(markSize);
    }
    const qsizetype eof = bytes.indexOf('\x1a');
    if (eof >= 0)
        bytes = bytes.first(eof);
    return { mark, bytes, bytes.contains('\r') ? '\r' : '\n' };
}

// The line break that ends the line starting at p, or end.
template<char Break>
[[gnu::always_inline]] inline const char *lineEnd(const char *p, const char *end)
{
#ifdef __SSE2__
    // Most lines are short: their first bytes are looked at here, sixteen at a time, which
    // costs less than a call; a long line goes on to memchr.
    const __m128i breaks = _mm_set1_epi8(Break);
    for (int block = 0; block < 4 && end - p >= 16; ++block, p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, breaks)))
            return p + std::countr_zero(static_cast<unsigned>(found));
    }
#endif
    const void *found = std::memchr(p, Break, static_cast<size_t>(end - p));
    return found ? static_cast<const char *>(found) : end;
}

// How many bytes of bytes are byte, eight at a time: in x below a byte is zero exactly where
// it matches, and the top bit of each byte of t is set exactly where that byte of x is not zero.
qint64 countByte(QByteArrayView bytes, char byte)
{
    constexpr quint64 lows = 0x7f7f7f7f7f7f7f7f, tops = 0x8080808080808080;
    constexpr quint64 everyByte = 0x0101010101010101;
    const quint64 pattern = everyByte * static_cast<unsigned char>(byte);
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    qint64 count = 0;
    while (end - p >= 8) {
        // Per-byte tallies, added up before any of them can pass 255.
        quint64 tallies = 0;
        const char *const stop = p + std::min<qsizetype>((end - p) / 8, 255) * 8;
        for (; p < stop; p += 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            const quint64 x = word ^ pattern;
            const quint64 t = ((x & lows) + lows) | x;
            tallies += (~t & tops) >> 7;
        }
        tallies = (tallies & 0x00ff00ff00ff00ff) + ((tallies >> 8) & 0x00ff00ff00ff00ff);
        count += static_cast<qint64>((tallies * 0x0001000100010001) >> 48);
    }
    for (; p < end; ++p)
        count += *p == byte;
    return count;
}

// Steps over the line break at p, if any: a CR and one LF right behind it, or a lone LF in a
// file without CRs.
template<char Break> const char *skipBreak(const char *p, const char *end)
{
    if (p < end) {
        ++p;
        if (Break == '\r' && p < end && *p == '\n')
            ++p;
    }
    return p;
}

template<char Break> const char *nextLine(const char *p, const char *end)
{
    return skipBreak<Break>(lineEnd<Break>(p, end), end);
}

QByteArray readTaskFile(const QByteArray &path)
{
    QByteArray data;
    if (const int err = readWholeFile(path, data))
        throw Error(fileErrorText(err, path));
    return data;
}

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// Slices of one buffer: QByteArrays that share the buffer's memory instead of copying it. Each
// slice holds a reference on the buffer. They are taken in batches, which spares an atomic
// operation per slice, and the slicer gives back what it did not hand out.
class Slicer
{
public:
    explicit Slicer(QByteArray &buffer)
        : m_whole(buffer.data_ptr().d_ptr())
    { }
    ~Slicer()
    {
        if (m_reserved > 0)
            m_whole->ref_.fetchAndSubRelaxed(m_reserved);
    }
    Slicer(const Slicer &) = delete;
    Slicer &operator=(const Slicer &) = delete;

    // The bytes from begin to end. The byte at end must be '\0', as every QByteArray ends in
    // one. A slice is copied before any change (its memory is shared), so it never touches its
    // neighbours.
    QByteArray slice(const char *begin, const char *end)
    {
        if (begin == end || !m_whole)
            return QByteArray(begin, end - begin);
        Q_ASSERT(*end == '\0');
        if (m_reserved == 0) {
            m_whole->ref_.fetchAndAddRelaxed(batch);
            m_reserved = batch;
        }
        --m_reserved;
        return QByteArray(QByteArray::DataPointer(m_whole, const_cast<char *>(begin), end - begin));
    }

private:
    static constexpr int batch = 1024;
    QTypedArrayData<char> *m_whole;
    int m_reserved = 0;
};

// Stores into the caller's array from index 0 on. An array too small is grown in doubling steps
// and cut back to the items stored when the reading ends, thrown or not; elements beyond them
// stay as they were.
template<typename T> class ItemSlots
{
public:
    explicit ItemSlots(QList<T> &list)
        : m_list(list)
        , m_keep(list.size())
        , m_slots(list.data())
    { }
    ~ItemSlots()
    {
        if (m_list.size() > m_keep)
            m_list.resize(m_keep);
    }
    ItemSlots(const ItemSlots &) = delete;
    ItemSlots &operator=(const ItemSlots &) = delete;

    void store(qsizetype index, T value)
    {
        if (index >= m_list.size()) {
            m_list.resize(std::max<qsizetype>(64, index * 2));
            m_slots = m_list.data();
        }
        m_slots[index] = std::move(value);
        m_keep = std::max(m_keep, index + 1);
    }

private:
    QList<T> &m_list;
    qsizetype m_keep;
    T *m_slots;
};

} // namespace

namespace {

// The entry reader over lines, the part of data that the readers see.
template<char Break>
int readItems(
    QByteArray &data, QByteArrayView lines, QList<qint32> &delays, QList<QByteArray> &targets)
{
    const qsizetype offset = lines.data() - data.constData();
    const qsizetype size = lines.size();
    if (size == 0)
        return 0;
    // The buffer is ours alone: the line break (or 0x1A) behind each target becomes the '\0'
    // that ends the target's slice.
    char *const base = data.data() + offset;
    base[size] = '\0';
    const char *p = base;
    const char *const end = base + size;

    ItemSlots<qint32> delaySlots(delays);
    ItemSlots<QByteArray> targetSlots(targets);
    Slicer slicer(data);
    int index = 0;
    while (p < end) {
        // The delay: blank bytes, whole blank lines included, come before the number. Running
        // out of bytes while skipping them gives a delay of 0.
        while (p < end && isBlank(*p))
            ++p;
        qint32 delay = 0;
        bool valid = true;
        if (p < end) {
            const char *const start = p;
            const char *const limit = start + std::min<qsizetype>(32, end - start);
            // The usual delay, a few decimal digits, is worked out while the token is scanned.
            quint32 decimal = 0;
            bool digitsOnly = true;
            for (; p < limit && !isBlank(*p); ++p) {
                const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
                digitsOnly = digitsOnly && digit <= 9;
                decimal = decimal * 10 + digit;
            }
            if (digitsOnly && p - start <= 9)
                delay = static_cast<qint32>(decimal);
            else
                valid = parseDelayToken(QByteArrayView(start, p - start), delay);
        }
        // Whatever follows the number on its line is ignored; a bad number stops the reading
        // only once its line is behind.
        p = nextLine<Break>(p, end);
        if (!valid)
            throw Error("Invalid numeric input");
        delaySlots.store(index, delay);

        // The target: the whole next line as written, empty at the end of the file.
        const char *const targetEnd = lineEnd<Break>(p, end);
        const char *const next = skipBreak<Break>(targetEnd, end);
        base[targetEnd - base] = '\0';
        targetSlots.store(index, slicer.slice(p, targetEnd));
        p = next;
        ++index;
    }
    return index;
}

// The line reader for a file with CRs. Lines that already end in CR LF are copied as they stand,
// a run of them at a time; an empty line is dropped, and a line that ends in a lone CR or at the
// end of the file gets its CR LF.
void appendCrLines(const QByteArray &data, const TaskBytes &bytes, QByteArray &text)
{
    const char *p = bytes.lines.begin();
    const char *const end = bytes.lines.end();
    const char *run = p;
    bool started = false;
    auto flush = [&](const char *runEnd) {
        if (!started) {
            text.reserve(text.size() + bytes.mark.size() + bytes.lines.size() + 2);
            text.append(bytes.mark);
            started = true;
        }
        text.append(run, runEnd - run);
    };
    while (p < end) {
        const char *const eol = lineEnd<'\r'>(p, end);
        if (eol == p) {
            flush(p);
            p = skipBreak<'\r'>(p, end);
            run = p;
        } else if (eol + 1 < end && eol[1] == '\n') {
            p = eol + 2;
        } else {
            flush(eol);
            text.append("\r\n", 2);
            p = skipBreak<'\r'>(eol, end);
            run = p;
        }
    }
    if (!started && bytes.mark.size() + bytes.lines.size() == data.size()) {
        // Every line ends in CR LF and none is empty: the text is the file as it stands.
        if (text.isEmpty())
            text = data;
        else
            text.append(data);
    } else {
        flush(end);
    }
}

// The line reader for a file without CRs: every line that is not empty gets its CR LF.
void appendLfLines(const TaskBytes &bytes, QByteArray &text)
{
    const char *p = bytes.lines.begin();
    const char *const end = bytes.lines.end();
    // Room for one byte more for each LF and two for a last line without one.
    const qsizetype start = text.size();
    text.resize(start + bytes.mark.size() + bytes.lines.size() + countByte(bytes.lines, '\n') + 2);
    char *out = text.data() + start;
    if (!bytes.mark.isEmpty()) {
        std::memcpy(out, bytes.mark.data(), static_cast<size_t>(bytes.mark.size()));
        out += bytes.mark.size();
    }
    while (p < end) {
        const char *const eol = lineEnd<'\n'>(p, end);
        if (eol != p) {
            std::memcpy(out, p, static_cast<size_t>(eol - p));
            out += eol - p;
            *out++ = '\r';
            *out++ = '\n';
        }
        p = skipBreak<'\n'>(eol, end);
    }
    text.resize(out - text.constData());
}

} // namespace

int ReadTaskItems(const QByteArray &path, QList<qint32> &delays, QList<QByteArray> &targets)
{
    QByteArray data = readTaskFile(path);
    const TaskBytes bytes = taskBytes(data);
    return bytes.lineBreak == '\r' ? readItems<'\r'>(data, bytes.lines, delays, targets)
                                   : readItems<'\n'>(data, bytes.lines, delays, targets);
}

int CountTaskItems(const QByteArray &path)
{
    // Only the line breaks count, so the file streams through a small buffer. Which byte ends a
    // line is known only at the end: LFs are counted as well for as long as no CR has turned up.
    // Bytes behind the last break make one more line, and every two lines make an item.
    qint64 crs = 0, lfs = 0;
    qint64 seen = 0;
    char last = 0, beforeLast = 0;
    auto take = [&](QByteArrayView chunk) {
        const qsizetype eof = chunk.indexOf('\x1a');
        const QByteArrayView bytes = eof < 0 ? chunk : chunk.first(eof);
        const qint64 chunkCrs = countByte(bytes, '\r');
        if (crs == 0 && chunkCrs == 0)
            lfs += countByte(bytes, '\n');
        crs += chunkCrs;
        if (!bytes.isEmpty()) {
            beforeLast = bytes.size() >= 2 ? bytes[bytes.size() - 2] : last;
            last = bytes.back();
        }
        seen += bytes.size();
        return eof < 0;
    };
    // The byte-order mark is not read. It is looked for a byte at a time, so it may lie across
    // two pieces.
    qsizetype markSeen = 0;
    bool markDone = false;
    const int err = readFileChunks(path, [&](QByteArrayView chunk) {
        while (!markDone && !chunk.isEmpty()) {
            if (chunk.front() != byteOrderMark[markSeen]) {
                // No mark after all: the bytes taken for one are the file's own (and none of
                // them is a line break or 0x1A).
                take(QByteArrayView(byteOrderMark, markSeen));
                markDone = true;
                break;
            }
            chunk = chunk.sliced(1);
            markDone = ++markSeen == markSize;
        }
        return chunk.isEmpty() || take(chunk);
    });
    if (err != 0)
        throw Error(fileErrorText(err, path));
    if (!markDone)
        take(QByteArrayView(byteOrderMark, markSeen));

    qint64 lines = 0;
    if (crs == 0) {
        lines = lfs + (seen > 0 && last != '\n' ? 1 : 0);
    } else {
        const bool afterBreak = last == '\r' || (last == '\n' && seen >= 2 && beforeLast == '\r');
        lines = crs + (seen > 0 && !afterBreak ? 1 : 0);
    }
    return static_cast<int>(std::min<qint64>((lines + 1) / 2, INT_MAX));
}

void LoadTaskText(const QByteArray &path, QByteArray &text)
{
    const QByteArray data = readTaskFile(path);
    const TaskBytes bytes = taskBytes(data);
    const qsizetype start = text.size();
    if (bytes.lineBreak == '\r')
        appendCrLines(data, bytes, text);
    else
        appendLfLines(bytes, text);
    // A first line that holds the mark's bytes alone (behind empty lines, or the file would
    // begin with the mark) is saved at the start of the file, where it reads as the mark: it is
    // the mark already, so that the text loads back as it was saved.
    if (QByteArrayView(text).sliced(start).startsWith("\xef\xbb\xbf\r\n"))
        text.remove(start + markSize, 2);
}

void SaveTaskText(const QByteArray &path, const QByteArray &text)
{
    QByteArray data;
    data.reserve(text.size() + 2);
    data.append(text);
    data.append("\r\n", 2);
    if (const int err = writeFileAtomically(path, data))
        throw Error(fileErrorText(err, path));
}
