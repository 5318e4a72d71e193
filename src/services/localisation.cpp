// LocalString and the language selection; see localisation.h.
#include "services/localisation.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace tarvik {

namespace {

std::atomic<int> g_nLanguage{0};

// The kinds of printf arguments a format consumes, in order: 'i' integer,
// 'f' floating point, 's' string, 'p' pointer; '?' for a conversion we do not know.
std::string conversionKinds(std::string_view f) {
    std::string kinds;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            continue;
        }
        ++i;
        if (i < f.size() && f[i] == '%') {
            continue;
        }
        while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) {
            ++i;
        }
        auto number = [&] {
            if (i < f.size() && f[i] == '*') {
                kinds.push_back('i');
                ++i;
                return;
            }
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
                ++i;
            }
        };
        number();
        if (i < f.size() && f[i] == '.') {
            ++i;
            number();
        }
        while (i < f.size() && std::string_view("hlLqjzt").find(f[i]) != std::string_view::npos) {
            ++i;
        }
        if (i >= f.size()) {
            kinds.push_back('?');
            break;
        }
        const char c = f[i];
        if (std::string_view("diuoxXc").find(c) != std::string_view::npos) {
            kinds.push_back('i');
        } else if (std::string_view("feEgGaA").find(c) != std::string_view::npos) {
            kinds.push_back('f');
        } else if (c == 's' || c == 'S') {
            kinds.push_back('s');
        } else if (c == 'p') {
            kinds.push_back('p');
        } else {
            kinds.push_back('?');
        }
    }
    return kinds;
}

}  // namespace

std::string_view DefaultString(int id) {
    const auto table = StringTable();
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const StringEntry& e, int v) { return e.nId < v; });
    if (it == table.end() || it->nId != id) {
        return {};
    }
    return it->pszDefault;
}

bool PrintfConversionsFit(std::string_view candidate, std::string_view reference) {
    const std::string a = conversionKinds(candidate);
    return a == conversionKinds(reference) && a.find('?') == std::string::npos;
}

std::string LocalString(int id) { return LocalString(id, DefaultString(id)); }

std::string LocalString(int id, std::string_view defaultText) {
    (void)id;  // catalogs: the localisation of the suite environment
    return std::string(defaultText);
}

std::string LocalFormatText(int id) {
    const std::string_view def = DefaultString(id);
    std::string text = LocalString(id, def);
    if (!PrintfConversionsFit(text, def)) {
        return std::string(def);
    }
    return text;
}

bool InitMultiLanguage(std::string_view, std::string_view) { return false; }

bool InitMultiLanguage(std::string_view, int languageNumber) {
    g_nLanguage = languageNumber;
    return false;
}

int CurrentLanguage() { return g_nLanguage; }

}  // namespace tarvik

extern "C" int __KestaLocal_GetCurrentLanguage() { return tarvik::CurrentLanguage(); }
