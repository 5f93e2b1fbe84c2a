#include "app/core/SoftwareCredits.h"

namespace {

struct Row
{
    const char* title;
    const char* titleLink;
    const char* author;
    const char* authorLink;
    const char* licence;
    const char* licenceLink;
    const char* note;
};

constexpr const char* kLgpl21 = "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html";
constexpr const char* kLgpl3 = "https://www.gnu.org/licenses/lgpl-3.0.html";

// The works this build links or shows, with the licences under which they are used. The program
// reads pcapng with its own reader, so libpcap (which the live capture loads) takes the place of a
// pcapng library; the toolbar's stock icons come from the desktop's icon theme through GTK.
const Row kRows[] = {
    {"'GnuTLS' library", "https://www.gnutls.org/", "the GnuTLS project", "https://www.gnutls.org/", "LGPLv2.1",
     kLgpl21, ""},
    {"'libgcrypt' library", "https://www.gnupg.org/software/libgcrypt/", "g10 Code GmbH", "https://www.g10code.com/",
     "LGPLv2.1", kLgpl21, ""},
    {"'zlib' library", "https://zlib.net/", "Jean-loup Gailly and Mark Adler", "https://zlib.net/", "zlib License",
     "https://zlib.net/zlib_license.html", ""},
    {"'Brotli' library", "https://github.com/google/brotli", "the Brotli authors (Google)",
     "https://github.com/google/brotli", "MIT License", "https://opensource.org/license/mit", ""},
    {"'Boost.Regex' library", "https://www.boost.org/libs/regex/", "John Maddock", "https://www.boost.org/",
     "Boost Software License", "https://www.boost.org/LICENSE_1_0.txt", ""},
    {"'libpcap' library", "https://www.tcpdump.org/", "The Tcpdump Group", "https://www.tcpdump.org/",
     "BSD 3-Clause License", "https://opensource.org/license/bsd-3-clause", ""},
    {"'Adwaita' icon theme", "https://gitlab.gnome.org/GNOME/adwaita-icon-theme", "the GNOME Project",
     "https://www.gnome.org/", "CC BY-SA 3.0 US", "https://creativecommons.org/licenses/by-sa/3.0/us/", ""},
    {"'wxWidgets' library", "https://www.wxwidgets.org/", "Julian Smart, Vadim Zeitlin and the wxWidgets team",
     "https://www.wxwidgets.org/about/team/", "wxWindows Library Licence", "https://www.wxwidgets.org/about/licence/",
     ""},
    {"'GTK' toolkit", "https://www.gtk.org/", "the GTK team", "https://www.gtk.org/", "LGPLv2.1", kLgpl21, ""},
    {"'GLib' library", "https://docs.gtk.org/glib/", "the GLib authors", "https://www.gtk.org/", "LGPLv2.1", kLgpl21,
     ""},
    {"'Pango' library", "https://www.gtk.org/docs/architecture/pango", "the Pango authors", "https://www.gtk.org/",
     "LGPLv2.1", kLgpl21, ""},
    {"'cairo' library", "https://www.cairographics.org/", "the cairo authors", "https://www.cairographics.org/",
     "LGPLv2.1", kLgpl21, ""},
    {"'HarfBuzz' library", "https://harfbuzz.github.io/", "the HarfBuzz authors", "https://github.com/harfbuzz",
     "MIT License", "https://opensource.org/license/mit", ""},
    {"'libpng' library", "http://www.libpng.org/pub/png/libpng.html", "the libpng authors",
     "http://www.libpng.org/pub/png/libpng.html", "libpng License",
     "http://www.libpng.org/pub/png/src/libpng-LICENSE.txt", ""},
    {"'Nettle' library", "https://www.lysator.liu.se/~nisse/nettle/", "Niels M\xC3\xB6ller",
     "https://www.lysator.liu.se/~nisse/", "LGPLv3", kLgpl3, ""},
    {"'GMP' library", "https://gmplib.org/", "the GMP authors", "https://gmplib.org/", "LGPLv3", kLgpl3, ""},
};

} // namespace

const CArrayEx<CSoftwareCredit>& ZuGetSoftwareCredits()
{
    static CArrayEx<CSoftwareCredit> credits;
    if (credits.IsEmpty()) {
        for (const Row& r : kRows)
            credits.Add(
                CSoftwareCredit{r.title, r.titleLink, r.author, r.authorLink, r.licence, r.licenceLink, r.note});
    }
    return credits;
}
