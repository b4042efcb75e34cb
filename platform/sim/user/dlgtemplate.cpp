// Reading the binary dialog template forms (see the diagram in dlgtemplate.h).
#include "sim/user/dlgtemplate.h"

#include <cstdlib>

namespace sim::user {
namespace {

// Every read goes through this cursor; the first failure stops all later reads and keeps
// the message that names what was being read and where.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t offset() const { return pos_; }

    void Fail(const std::string& what) {
        if (ok())
            error_ = what + " at offset " + std::to_string(pos_);
    }

    bool Need(std::size_t n, const char* what) {
        if (!ok())
            return false;
        if (data_.size() - pos_ < n) {
            Fail(std::string("template ends inside ") + what);
            return false;
        }
        return true;
    }

    std::uint16_t Word(const char* what) {
        if (!Need(2, what))
            return 0;
        const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }

    std::uint32_t Dword(const char* what) {
        const std::uint32_t lo = Word(what);
        const std::uint32_t hi = Word(what);
        return lo | (hi << 16);
    }

    std::uint8_t Byte(const char* what) {
        if (!Need(1, what))
            return 0;
        return data_[pos_++];
    }

    std::int16_t Short(const char* what) { return static_cast<std::int16_t>(Word(what)); }

    // Alignment counts from the start of the template.
    void AlignDword(const char* what) {
        const std::size_t aligned = (pos_ + 3) & ~std::size_t{3};
        if (aligned > data_.size()) {
            // Padding after the last item may be missing; the caller decides.
            Need(aligned - pos_, what);
            return;
        }
        pos_ = aligned;
    }

    std::u16string String(const char* what) {
        std::u16string s;
        for (;;) {
            const std::uint16_t c = Word(what);
            if (!ok() || c == 0)
                return s;
            s += static_cast<char16_t>(c);
        }
    }

    // A menu or class field: 0x0000 none, 0xFFFF then an ordinal, else a name.
    NameOrOrdinal Field(const char* what) {
        NameOrOrdinal f;
        if (!Need(2, what))
            return f;
        const std::uint16_t first =
            static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        if (first == 0x0000) {
            pos_ += 2;
            return f;
        }
        if (first == 0xFFFF) {
            pos_ += 2;
            f.kind = NameOrOrdinal::Kind::Ordinal;
            f.ordinal = Word(what);
            return f;
        }
        f.kind = NameOrOrdinal::Kind::Name;
        f.name = String(what);
        return f;
    }

    std::vector<std::uint8_t> Bytes(std::size_t n, const char* what) {
        if (!Need(n, what))
            return {};
        std::vector<std::uint8_t> v(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                    data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return v;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::string error_;
};

constexpr std::uint32_t kDsSetFont = 0x40;

// The title of a dialog is a plain string, though it begins like the other fields; a
// leading 0xFFFF would be an ordinal, which Windows does not accept for a dialog title.
NameOrOrdinal Title(Cursor& in, const char* what) {
    NameOrOrdinal t;
    t.name = in.String(what);
    t.kind = t.name.empty() ? NameOrOrdinal::Kind::None : NameOrOrdinal::Kind::Name;
    return t;
}

void ReadClassicItem(Cursor& in, DialogItem& item) {
    item.style = in.Dword("item style");
    item.exStyle = in.Dword("item extended style");
    item.x = in.Short("item x");
    item.y = in.Short("item y");
    item.cx = in.Short("item cx");
    item.cy = in.Short("item cy");
    item.id = in.Word("item id");
    item.windowClass = in.Field("item class");
    item.title = in.Field("item title");
    const std::uint16_t size = in.Word("item creation data size");
    if (!in.ok() || size == 0)
        return;
    // The classic size word counts itself.
    if (size < 2) {
        in.Fail("item creation data size " + std::to_string(size) + " is smaller than its word");
        return;
    }
    item.creationData = in.Bytes(size - 2u, "item creation data");
}

void ReadExtendedItem(Cursor& in, DialogItem& item) {
    item.helpId = in.Dword("item help id");
    item.exStyle = in.Dword("item extended style");
    item.style = in.Dword("item style");
    item.x = in.Short("item x");
    item.y = in.Short("item y");
    item.cx = in.Short("item cx");
    item.cy = in.Short("item cy");
    item.id = in.Dword("item id");
    item.windowClass = in.Field("item class");
    item.title = in.Field("item title");
    const std::uint16_t size = in.Word("item creation data size");
    if (in.ok() && size != 0)
        item.creationData = in.Bytes(size, "item creation data");
}

} // namespace

const char* AtomClassName(std::uint16_t atom) {
    switch (atom) {
    case kAtomButton:
        return "BUTTON";
    case kAtomEdit:
        return "EDIT";
    case kAtomStatic:
        return "STATIC";
    case kAtomListBox:
        return "LISTBOX";
    case kAtomScrollBar:
        return "SCROLLBAR";
    case kAtomComboBox:
        return "COMBOBOX";
    default:
        return nullptr;
    }
}

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> data,
                                                  std::string* error) {
    if (error)
        error->clear();
    Cursor in(data);
    DialogTemplate t;
    std::uint16_t count = 0;

    t.extended =
        data.size() >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
    if (t.extended) {
        in.Dword("signature");
        t.helpId = in.Dword("help id");
        t.exStyle = in.Dword("extended style");
        t.style = in.Dword("style");
    } else {
        t.style = in.Dword("style");
        t.exStyle = in.Dword("extended style");
    }
    count = in.Word("item count");
    t.x = in.Short("x");
    t.y = in.Short("y");
    t.cx = in.Short("cx");
    t.cy = in.Short("cy");
    t.menu = in.Field("menu");
    t.windowClass = in.Field("class");
    t.title = Title(in, "title");
    // Both forms carry the font fields exactly when DS_SETFONT is set (DS_SHELLFONT
    // includes it).
    const bool fontFields = (t.style & kDsSetFont) != 0;
    if (fontFields) {
        t.hasFont = true;
        t.pointSize = in.Word("font point size");
        if (t.extended) {
            t.weight = in.Word("font weight");
            t.italic = in.Byte("font italic flag") != 0;
            t.charset = in.Byte("font character set");
        }
        t.typeface = in.String("font typeface");
    }

    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        in.AlignDword("padding before an item");
        DialogItem item;
        if (t.extended)
            ReadExtendedItem(in, item);
        else
            ReadClassicItem(in, item);
        if (in.ok())
            t.items.push_back(std::move(item));
        else if (error)
            *error = "item " + std::to_string(i) + ": ";
    }

    if (!in.ok()) {
        if (error)
            *error += in.error();
        return std::nullopt;
    }
    return t;
}

int MulDivRound(int a, int b, int c) {
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    long long q = product / c;
    const long long r = product % c;
    // Round halves away from zero: compare twice the remainder with the divisor.
    if (std::llabs(r) * 2 >= std::llabs(static_cast<long long>(c)))
        q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q > 0x7FFFFFFFLL || q < -0x80000000LL)
        return -1;
    return static_cast<int>(q);
}

PixelRect DialogRectToPixels(int x, int y, int cx, int cy) {
    PixelRect r;
    r.left = DialogXToPixels(x);
    r.top = DialogYToPixels(y);
    r.right = r.left + DialogXToPixels(cx);
    r.bottom = r.top + DialogYToPixels(cy);
    return r;
}

} // namespace sim::user
