#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "view/PageLayout.h"
#include "view/PageSetup.h"
#include "view/PrintTemplate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace korv {
namespace {

const std::string kKey = "Software\\Marrowby Software\\Korvanel\\Settings\\Page setup";

TemplateValues Values() {
    TemplateValues values;
    values.fileName = "main.c";
    values.path = "/src/main.c";
    values.page = 3;
    values.shortDate = "13/12/2026";
    values.longDate = "Sunday, 13 December 2026";
    values.time = "07:05";
    return values;
}

TEST(PrintTemplate, SplitsThenReplacesEachCodeOnce) {
    struct Case {
        const char* text;
        TemplateParts parts;
    } cases[] = {
        {"%c%f", {"", "main.c", ""}},
        {"%cPage %n", {"", "Page 3", ""}},
        {"%f (%p) page %n", {"main.c (/src/main.c) page 3", "", ""}}, // no %c or %r: all left
        {"%rPage %n", {"", "", "Page 3"}},
        {"%f%c%d%r%D %t", {"main.c", "13/12/2026", "Sunday, 13 December 2026 07:05"}},
        {"%r%c", {"", "", "%c"}}, // the split is at the first %r, %c only before it
        {"a%cb%cc", {"a", "b%cc", ""}},
        {"%n%n%%x%", {"33%%x%", "", ""}}, // unknown codes and a lone % stay as written
        {"", {"", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTemplate(c.text, Values()), c.parts) << c.text;
}

TEST(PrintTemplate, ReplacedTextIsNeverScannedAgain) {
    TemplateValues values = Values();
    values.fileName = "report%d%r%c.txt";
    values.path = "/tmp/%r/%n";
    EXPECT_EQ(ExpandTemplate("%f%r%p", values), (TemplateParts{"report%d%r%c.txt", "", "/tmp/%r/%n"}));
    values.longDate = std::string(200, 'x');
    EXPECT_EQ(ExpandTemplate("%D", values).left, std::string(kTemplateDateLimit, 'x'));
}

TEST(PageSetupStore, DefaultsRoundTripAndPartialMargins) {
    auto store = Registry::OpenInMemory();
    PageSetup setup;
    setup.Load(*store, kKey); // nothing stored: the defaults stay
    EXPECT_EQ(setup, PageSetup());
    EXPECT_EQ(setup.header, "%c%f");
    EXPECT_EQ(setup.footer, "%cPage %n");

    PageSetup changed;
    changed.header = "%f%r%d";
    changed.footer = "";
    changed.left = 1.25;
    changed.top = 2;
    changed.right = 0.1;
    changed.bottom = 3.5;
    changed.units = 1;
    ASSERT_TRUE(changed.Save(*store, kKey));
    const RegistryKey margins(*store, kKey + "\\Margins");
    std::string text;
    ASSERT_TRUE(margins.ReadText("Left", text));
    EXPECT_EQ(text, "1.25");
    uint32_t units = 0;
    ASSERT_TRUE(margins.ReadNumber("UnitsOfMeasurement", units));
    EXPECT_EQ(units, 1u);
    PageSetup back;
    back.Load(*store, kKey);
    EXPECT_EQ(back, changed);

    // One margin missing or unreadable: all four stay at what they were.
    for (const char* bad : {"", "abc", "1.5cm", "nan", "-1"}) {
        ASSERT_TRUE(margins.WriteText("Top", bad));
        if (*bad == 0)
            ASSERT_TRUE(margins.DeleteValue("Top"));
        PageSetup partial;
        partial.Load(*store, kKey);
        EXPECT_EQ(partial.left, 0.5) << bad;
        EXPECT_EQ(partial.top, 0.5) << bad;
        EXPECT_EQ(partial.header, "%f%r%d") << bad; // the other fields still load
    }
}

// Sets LC_NUMERIC to German (decimal comma) for the test's length, building the locale into a
// scratch folder when the system has none.
class GermanNumbers {
public:
    GermanNumbers() {
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            m_ok = true;
            return;
        }
        char pattern[] = "/tmp/korv-locale-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_folder = pattern;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + m_folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        setenv("LOCPATH", m_folder.c_str(), 1);
        m_ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~GermanNumbers() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_folder;
    bool m_ok = false;
};

TEST(PageSetupStore, NumbersIgnoreTheDesktopLocale) {
    GermanNumbers german;
    if (!german.Ok())
        GTEST_SKIP() << "no German locale can be made here";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ","); // the locale is really in force
    EXPECT_EQ(FormatMargin(0.5), "0.5");
    EXPECT_EQ(FormatMargin(2.0), "2");
    EXPECT_EQ(FormatMargin(1.0 / 3.0), "0.333333");
    double value = 0;
    ASSERT_TRUE(ParseMargin("0.75", value));
    EXPECT_EQ(value, 0.75);
    // A "," (as a desktop in such a language may have stored it) is still read.
    ASSERT_TRUE(ParseMargin(" 1,5 ", value));
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(ParseMargin("1,5,5", value));
    EXPECT_FALSE(ParseMargin("inf", value));

    auto store = Registry::OpenInMemory();
    PageSetup setup;
    setup.left = 0.75;
    ASSERT_TRUE(setup.Save(*store, kKey));
    PageSetup back;
    back.left = 9;
    back.Load(*store, kKey);
    EXPECT_EQ(back.left, 0.75);
}

PageMetrics Letter() {
    // 8.5 x 11 inches at 100 dots per inch, lines of 20 dots.
    return {850, 1100, 100, 100, 20};
}

TEST(PageLayoutTest, HeaderAndFooterTakeTheirRoom) {
    PageSetup setup; // half-inch margins: 1000 dots high, 50 lines
    PageLayout both(Letter(), setup, 100);
    EXPECT_EQ(both.X(), 50);
    EXPECT_EQ(both.PrintableWidth(), 750);
    EXPECT_EQ(both.LinesPerPage(), 46); // header and blank, blank and footer
    EXPECT_EQ(both.BodyY(), 50 + 40);
    EXPECT_EQ(both.FooterY(), 90 + 47 * 20);
    EXPECT_LE(both.FooterY() + 20, 1100 - 50); // the footer stays inside the bottom margin
    EXPECT_EQ(both.PageCount(), 3);
    EXPECT_EQ(both.FirstLine(3), 92);
    EXPECT_EQ(both.EndLine(3), 100);

    setup.header.clear(); // no header: the body starts at the top margin
    PageLayout footerOnly(Letter(), setup, 96);
    EXPECT_EQ(footerOnly.BodyY(), 50);
    EXPECT_EQ(footerOnly.LinesPerPage(), 48);
    EXPECT_EQ(footerOnly.PageCount(), 2);
    setup.footer.clear();
    EXPECT_EQ(PageLayout(Letter(), setup, 96).LinesPerPage(), 50);

    // Centimetres: 2.54 cm is an inch.
    setup.units = 1;
    setup.left = setup.right = 2.54;
    EXPECT_EQ(PageLayout(Letter(), setup, 1).PrintableWidth(), 650);
}

TEST(PageLayoutTest, PageCounts) {
    PageSetup setup;
    struct Case {
        int lines;
        int pages;
    } cases[] = {{0, 1}, {1, 1}, {46, 1}, {47, 2}, {92, 2}, {93, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(PageLayout(Letter(), setup, c.lines).PageCount(), c.pages) << c.lines;
}

TEST(PageLayoutTest, MarginsThatLeaveNoRoom) {
    PageSetup setup;
    setup.top = 5.3; // 1100 - 530 - 50 = 520 dots: 26 lines, 4 for header and footer
    EXPECT_TRUE(PageLayout(Letter(), setup, 10).HasRoom());
    setup.top = 9.8; // 50 dots: two lines, four needed
    PageLayout none(Letter(), setup, 10);
    EXPECT_FALSE(none.HasRoom());
    EXPECT_EQ(none.LinesPerPage(), 1); // still at least one line a page
    EXPECT_EQ(none.PageCount(), 10);
    setup.top = 0.5;
    setup.left = 4;
    setup.right = 4.5; // no width
    EXPECT_FALSE(PageLayout(Letter(), setup, 10).HasRoom());
    setup.left = 1e300; // absurd values from a hand-edited store do not overflow
    EXPECT_FALSE(PageLayout(Letter(), setup, 10).HasRoom());
}

} // namespace
} // namespace korv
