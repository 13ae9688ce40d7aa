// Writes the seed corpus of every fuzz target into the folder given as the only argument, one
// subfolder per target, from the test suite's fixture builder and a few hand-written inputs:
//
//     pagewyn_fuzz_seeds build-fuzz/fuzz/seeds
#include "fuzz/BookEntries.h"
#include "tests/frameworks/ziparchive/ZipBytes.h"
#include "tests/support/EpubFixture.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TinyPictures.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fixtures::Breakage;
using fixtures::Cover;
using fixtures::EpubFixture;

class SeedWriter {
public:
    SeedWriter(fs::path root)
        : m_root(std::move(root))
    {
    }

    void add(const std::string& target, const std::string& bytes)
    {
        fs::create_directories(m_root / target);
        std::ofstream out(
            m_root / target / ("seed-" + std::to_string(m_count++)), std::ios::binary);
        out << bytes;
        if (!out)
            throw std::runtime_error("cannot write a seed of " + target);
    }

private:
    fs::path m_root;
    int m_count = 0;
};

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Books of every shape the library meets, except the oversized ones, which would only slow
// every mutation down.
std::vector<EpubFixture> books()
{
    std::vector<EpubFixture> books;
    for (int version : { 2, 3 }) {
        for (Cover cover :
            { Cover::none, Cover::epub3, Cover::epub2, Cover::guessedById, Cover::guessedByHref })
            books.push_back({ .title = "Moby-Dick",
                .author = "Herman Melville",
                .version = version,
                .cover = cover });
    }
    books.push_back(
        { .version = 3, .cover = Cover::epub3, .coverPicture = fixtures::CoverPicture::jpeg });
    // A giant picture, small on disk: its header declares 20,000 × 20,000 pixels.
    books.push_back(
        { .version = 3, .cover = Cover::epub3, .coverData = fixtures::declaredPng(20000, 20000) });
    books.push_back({ .version = 2, .cover = Cover::epub2, .coverFile = "images/a cover%.png" });
    books.push_back({ .title = "Ça & <là>",
        .author = "Éric",
        .metadataNamespace = fixtures::MetadataNamespace::otherPrefix });
    books.push_back({ .metadataNamespace = fixtures::MetadataNamespace::defaultNamespace });
    books.push_back({ .metadataNamespace = fixtures::MetadataNamespace::undeclaredDc });
    books.push_back({ .metadataNamespace = fixtures::MetadataNamespace::dcBoundElsewhere });
    books.push_back({ .title = "<![CDATA[Raw]]> &amp; <i>x</i>", .escapeText = false });
    books.push_back({ .identifier = "urn:isbn:9780000000001",
        .language = "fr",
        .description = "<p>Un <b>roman</b>&nbsp;&amp; <i>plus</i></p><script>x</script>&#150;" });
    books.push_back({ .packagePath = "content.opf" });
    books.push_back({ .version = 2, .packagePath = "deep/er/package.opf" });
    for (Breakage breakage : { Breakage::missingContainer, Breakage::containerWithoutRootfile,
             Breakage::packageOutsideBook, Breakage::malformedContainer, Breakage::malformedPackage,
             Breakage::missingPackage, Breakage::coverMissing, Breakage::coverNotAPicture })
        books.push_back({ .version = 3, .cover = Cover::epub3, .breakage = breakage });
    return books;
}

void bookSeeds(SeedWriter& seeds)
{
    fixtures::TemporaryFolder folder;
    for (auto& book : books()) {
        auto path = folder.file("book.epub");
        book.writeZipped(path);
        std::string zipped = readAll(path);
        seeds.add("package_zipped", zipped);
        seeds.add("unzip", zipped);
        std::string unpacked = fuzzing::encodeEntries(book.entries());
        seeds.add("package_unpacked", unpacked);
        if (book.cover != Cover::none)
            seeds.add("cover", unpacked);
        for (auto& entry : book.entries()) {
            if (entry.name.ends_with(".ncx") || entry.name.ends_with("nav.xhtml"))
                seeds.add("table_of_contents", entry.bytes);
        }
    }
}

void tableOfContentsSeeds(SeedWriter& seeds)
{
    seeds.add("table_of_contents",
        "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
        "xmlns:epub=\"http://www.idpf.org/2007/ops\">"
        "<body><nav epub:type=\"landmarks\"><ol><li><a href=\"a.xhtml\">Start</a></li></ol></nav>"
        "<nav epub:type=\"toc\"><h1>Contents</h1><ol>"
        "<li><a href=\"one.xhtml#p1\">One</a><ol><li><a href=\"one.xhtml#p2\">One <b>point</b> "
        "two</a>"
        "<ol><li><span>Heading</span><ol><li><a "
        "href=\"../../x.xhtml\">Out</a></li></ol></li></ol></li></ol></li>"
        "<li><a href=\"http://example.com/\">Web</a></li><li><a "
        "href=\"two%20b.xhtml?q=1#end\">Two</a></li>"
        "</ol></nav></body></html>");
    seeds.add("table_of_contents",
        "<?xml version=\"1.0\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
        "version=\"2005-1\"><navMap>"
        "<navPoint id=\"a\"><navLabel><text>One</text></navLabel><content src=\"one.html#x\"/>"
        "<navPoint id=\"b\"><navLabel><text>  Inner\n title </text></navLabel><content "
        "src=\"sub/two.html\"/>"
        "<navPoint id=\"c\"><navLabel><text>Deep</text></navLabel><content "
        "src=\"/abs.html\"/></navPoint></navPoint>"
        "</navPoint><navPoint id=\"d\"><navLabel/><content/></navPoint></navMap></ncx>");
}

void unzipSeeds(SeedWriter& seeds)
{
    using ziptest::StoredEntry;
    const std::vector<std::vector<StoredEntry>> archives = {
        { { "mimetype", "application/epub+zip" }, { "OEBPS/", "" },
            { "OEBPS/a.xhtml", "<html/>" } },
        { { "../escape.txt", "out" } },
        { { "/absolute.txt", "out" } },
        { { "a/../../climb.txt", "out" } },
        { { "..\\windows.txt", "out" } },
        { { "dir", "file" }, { "dir/inside", "clash" } },
        { { "same", "one" }, { "same", "two" } },
        { { "link", "../../../outside", S_IFLNK | 0777 } },
        { { "device", "", S_IFCHR | 0644 } },
        { { "locked/", "", S_IFDIR | 0000 }, { "locked/file", "x", S_IFREG | 0000 } },
        { { "liar", "short", std::nullopt, 1000 } },
        { { "./dot//slashes/./file", "ok" } },
    };
    for (auto& archive : archives)
        seeds.add("unzip", ziptest::storedZip(archive));
    // The same book's records in their zip64 form, and with data descriptors.
    seeds.add("unzip", ziptest::storedZip(archives.front(), { .zip64 = true }));
    seeds.add("unzip", ziptest::storedZip(archives.front(), { .dataDescriptors = true }));

    // Bombs: one block under many names, and many entries each just under the entry's ratio.
    std::vector<StoredEntry> shared { { "block", std::string(1100, 'x'), std::nullopt, 1u << 20 } };
    std::vector<StoredEntry> many;
    for (std::size_t index = 0; index < 20; ++index) {
        shared.push_back({ "copy" + std::to_string(index), "", std::nullopt, std::nullopt, 0 });
        many.push_back(
            { "part" + std::to_string(index), std::string(1100, 'x'), std::nullopt, 1u << 20 });
    }
    // Folders implied by deep paths: levels past the deepest allowed, and many folders.
    std::vector<StoredEntry> deep;
    for (std::size_t index = 0; index < 20; ++index) {
        std::string name = "d" + std::to_string(index);
        for (std::size_t level = 0; level < (index % 2 ? 40 : 30); ++level)
            name += "/a";
        deep.push_back({ name + "/f", "x" });
    }
    seeds.add("unzip", ziptest::storedZip(shared));
    seeds.add("unzip", ziptest::storedZip(many));
    seeds.add("unzip", ziptest::storedZip(deep));
}

void htmlSeeds(SeedWriter& seeds)
{
    for (const char* fragment :
        { "<center><br><font size=+2 color=black face=Arial>Pagewyn is an e-book reader</font>"
          "<font size=+1 face=Arial><br><br>&copy; 2026 The Pagewyn developers<br></font></center>",
            "<p>One <b>bold <i>and italic</i></b> paragraph</p><p>Two</p>",
            "<font size=7 color=#abc>big</font><font size=-9 color=#zzzzzz face=''>odd</font>",
            "<font color=white size=\"+1\"><font size=1>nested</font></font>&amp;&lt;&#x1F600;&#0;",
            "<table><tr><td>unknown</td></tr></table><script>x()</script><style>p{}</style>", "" })
        seeds.add("html_fragment", fragment);
}

void bookSearchSeeds(SeedWriter& seeds)
{
    for (const char* page : { "whale\n<html><head><style>.whale{}</style></head><body><p>The "
                              "<b>Wh</b>ale, white &amp; whale&#x301;.</p>"
                              "<script>whale</script><![CDATA[whale]]><!-- whale --><p>WHALE\x01 "
                              "whale</p></body></html>",
             "stra\xc3\x9f\n<body><p>Stra\xc3\x9f\x65 strasse STRASSE \xef\xbd\x93s</p></body>",
             "\xe7\x8c\xab\n<body><p>"
             "\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab\xe3\x81\xa7\xe3\x81\x82\xe3\x82\x8b"
             "\xf0\x9d\x92\x9c\xe7\x8c\xab\xed\xa0\x80\xe7\x8c\xab</p></body>",
             "white whale\n<body><p>white\n  whale</p><p>white</p><p>whale white \xc2\xa8 "
             "whale</p></body>" })
        seeds.add("page_search", page);
}

void eventSeeds(SeedWriter& seeds)
{
    for (const char* event :
        { R"({"type":"tapRow","row":0,"section":0,"version":3,"viewport":{"first":0,"count":20,"width":430,"height":900}})",
            R"({"type":"deleteRow","row":2,"version":1})",
            R"({"type":"touchUpInside","view":17,"version":0,"viewport":null})",
            R"({"type":"tapIndexTitle","title":"M","version":5})",
            R"({"type":"alertAction","index":0,"version":2})",
            R"({"type":"cancelPicker","version":9})",
            R"({"type":"tapRow","row":-1,"version":18446744073709551615})",
            R"({"type":"tapRow","row":1e300,"viewport":{"first":"0","count":-5,"width":1e400}})",
            R"({"first":"12","count":"40","width":"390.5","height":"nan"})",
            R"([{"type":"tapRow"}])" }) {
        seeds.add("event", event);
    }
}

void requestHeadSeeds(SeedWriter& seeds)
{
    const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string key = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
    // "kobo:catalogpassword23456789abc", "pagewyn:wrong", and a broken one.
    for (const std::string& head :
        {
            "GET /state HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nX-Pagewyn-Token: " + token + "\r\n\r\n",
            "GET /state?first=0 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nX-Pagewyn-Device: " + key
                + "\r\n\r\n",
            std::string(
                "GET /opds/download/a.epub HTTP/1.1\r\nHost: localhost:8080\r\n"
                "Authorization: Basic a29ibzpjYXRhbG9ncGFzc3dvcmQyMzQ1Njc4OWFiYw==\r\n\r\n"),
            std::string("GET /opds HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAuthorization: Basic "
                        "cGFnZXd5bjp3cm9uZw==\r\n\r\n"),
            std::string("GET /opds/search?q=x HTTP/1.1\nHost: 127.0.0.1:8080\nAuthorization: basic "
                        "%%%\n\n"),
            std::string("POST /pairing HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 2\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n"),
            "POST /settings-page/devices/add HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nOrigin: "
            "http://127.0.0.1:8080\r\n"
            "Sec-Fetch-Site: same-origin\r\nX-Pagewyn-Device: "
                + key + "\r\n\r\n",
            std::string("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n"),
        }) {
        seeds.add("request_head", head);
    }
}

// The pairing route's bodies, each with a user agent after a line break.
void pairingBodySeeds(SeedWriter& seeds)
{
    for (const char* body : { "{\"code\":\"ABCD-EFGH\"}\nMozilla/5.0 (Android 14) Firefox/130.0",
             "{\"code\":\"\"}\n", "{\"code\":12}\n", "[\"code\"]\n",
             "{\"id\":\"x\",\"code\":null}\n", "not json\ncurl/8.0" }) {
        seeds.add("pairing_body", body);
    }
}

// A catalog page number's text and a name or search text, after a line break.
void catalogQuerySeeds(SeedWriter& seeds)
{
    for (const std::string& query : { std::string("1\nHerman Melville"), std::string("0\n"),
             std::string("999999999\n\xC3\x9F & \xE5\x90\xBE\xE8\xBC\xA9"), std::string("-1\n%zz"),
             std::string("2\n") + std::string(600, 'a') }) {
        seeds.add("catalog_query", query);
    }
}

// A pushed place, then a page with nested and repeated elements it may name.
void syncPlaceSeeds(SeedWriter& seeds)
{
    const std::string page
        = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><div><p>One</p>"
          "<p>Two <em>and</em> more</p></div><p>\xE5\x90\xBE\xE8\xBC\xA9</p></body></html>";
    for (const char* place : { "/body/DocFragment[1]/body/div/p[2]/text().3",
             "/body/DocFragment[2]/body/div/p[2]/em/text()[1].1", "/body/DocFragment[1]/body/p.1",
             "/body/DocFragment[1]/body/div[9]/p[999999999999]", "/body/DocFragment[1]",
             "/body/DocFragment[0]/body/text().-1", "#_doc_fragment_3" }) {
        seeds.add("sync_place", std::string(place) + "\n" + page);
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEEDS_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        SeedWriter seeds(argv[1]);
        bookSeeds(seeds);
        tableOfContentsSeeds(seeds);
        unzipSeeds(seeds);
        htmlSeeds(seeds);
        syncPlaceSeeds(seeds);
        bookSearchSeeds(seeds);
        eventSeeds(seeds);
        requestHeadSeeds(seeds);
        pairingBodySeeds(seeds);
        catalogQuerySeeds(seeds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagewyn_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
