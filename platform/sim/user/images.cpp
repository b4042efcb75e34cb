// LoadIconA, LoadCursorA, LoadBitmapA and DestroyIcon over the program's resources and
// the system's own icons and cursors.
#include "sim/user/images.h"

#include <map>
#include <memory>

namespace sim::user {
namespace {

struct Tables {
    std::map<HICON, std::unique_ptr<IconImage>> icons;
    std::map<std::string, HICON> shared; // "module/type/name" -> handle
    std::map<HBITMAP, std::vector<std::uint8_t>> bitmaps;
    std::uintptr_t next = 0x00A00010;
};

Tables& T() {
    static Tables t;
    return t;
}

WORD Word(const std::uint8_t* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Dword(const std::uint8_t* p) {
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24));
}

std::string Key(HINSTANCE inst, const char* type, LPCSTR name) {
    std::string k = std::to_string(reinterpret_cast<std::uintptr_t>(inst)) + "/" + type + "/";
    return k + (IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                                     : std::string(name));
}

HICON Insert(std::unique_ptr<IconImage> image, const std::string& key) {
    Tables& t = T();
    const HICON h = reinterpret_cast<HICON>(t.next += 4);
    t.icons[h] = std::move(image);
    t.shared[key] = h;
    return h;
}

bool IsSystemId(WORD id, bool cursor) {
    if (cursor)
        return (id >= 32512 && id <= 32516) || id == 32640 || (id >= 32642 && id <= 32646) ||
               id == 32648 || id == 32650;
    return id >= 32512 && id <= 32517;
}

// The entry of an icon group that suits a 32 x 32 icon on the screen best: the right
// size first, then the most colours.
int BestEntry(const std::uint8_t* dir, std::size_t size) {
    if (size < 6)
        return -1;
    const WORD count = Word(dir + 4);
    int best = -1, bestScore = -1;
    for (WORD i = 0; i < count; ++i) {
        const std::size_t at = 6 + 14 * static_cast<std::size_t>(i);
        if (at + 14 > size)
            break;
        const int w = dir[at] ? dir[at] : 256, h = dir[at + 1] ? dir[at + 1] : 256;
        const int bits = Word(dir + at + 6);
        const int score = (w == 32 && h == 32 ? 1000 : 0) + bits;
        if (score > bestScore) {
            bestScore = score;
            best = Word(dir + at + 12);
        }
    }
    return best;
}

} // namespace

const IconImage* LookupIcon(HICON icon) {
    auto it = T().icons.find(icon);
    return it == T().icons.end() ? nullptr : it->second.get();
}

const std::vector<std::uint8_t>* LookupBitmap(HBITMAP bitmap) {
    auto it = T().bitmaps.find(bitmap);
    return it == T().bitmaps.end() ? nullptr : &it->second;
}

} // namespace sim::user

using namespace sim::user;

namespace {

HICON LoadShared(HINSTANCE hInstance, LPCSTR name, bool cursor) {
    if (!name) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string key = Key(hInstance, cursor ? "cursor" : "icon", name);
    if (auto it = T().shared.find(key); it != T().shared.end())
        return it->second;
    auto image = std::make_unique<IconImage>();
    image->cursor = cursor;
    if (!hInstance) {
        const WORD id =
            IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)) : 0;
        if (!IsSystemId(id, cursor)) {
            ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // The system's pictures are the drawing module's to paint; the handle says which.
        image->systemId = id;
        return Insert(std::move(image), key);
    }
    const HRSRC group = FindResourceA(hInstance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    if (!group)
        return nullptr;
    const auto* dir =
        static_cast<const std::uint8_t*>(LockResource(LoadResource(hInstance, group)));
    const int id = BestEntry(dir, SizeofResource(hInstance, group));
    const HRSRC entry =
        id < 0 ? nullptr
               : FindResourceA(hInstance, MAKEINTRESOURCEA(id), cursor ? RT_CURSOR : RT_ICON);
    if (!entry) {
        ::SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(hInstance, entry)));
    const DWORD size = SizeofResource(hInstance, entry);
    image->image.assign(p, p + size);
    if (size >= 12) {
        image->width = static_cast<int>(Dword(p + 4));
        image->height = static_cast<int>(Dword(p + 8)) / 2; // XOR and AND masks
    }
    return Insert(std::move(image), key);
}

} // namespace

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    return LoadShared(hInstance, lpIconName, false);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    return LoadShared(hInstance, lpCursorName, true);
}

// The bitmap keeps the resource's packed DIB for the drawing module. The system's
// bitmaps (OBM_...) are not offered: NULL with ERROR_RESOURCE_NAME_NOT_FOUND.
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    if (!hInstance || !lpBitmapName) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const HRSRC res = FindResourceA(hInstance, lpBitmapName, RT_BITMAP);
    if (!res)
        return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(hInstance, res)));
    const DWORD size = SizeofResource(hInstance, res);
    if (size < 40 || Dword(p) < 12) {
        ::SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    Tables& t = T();
    const HBITMAP h = reinterpret_cast<HBITMAP>(t.next += 4);
    t.bitmaps[h].assign(p, p + size);
    return h;
}

// Icons from LoadIconA are shared: DestroyIcon leaves them, and answers TRUE.
BOOL WINAPI DestroyIcon(HICON hIcon) {
    const IconImage* image = LookupIcon(hIcon);
    if (!image) {
        ::SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (!image->shared)
        T().icons.erase(hIcon);
    return TRUE;
}

} // extern "C"
