// The element tree and the attribute escaping: readers with their conversions, bounds, and every
// value written coming back byte for byte.
#include "project/XmlNode.h"
#include "platform/XmlEscape.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(XmlNodeTest, AttributeReadersConvertAsDocumented) {
    XmlDocument document;
    ASSERT_TRUE(
        document.Parse("<r a=\"010\" b=\"0x1F\" c=\"0XaF41B307\" d=\"12abc\" e=\"Yes\" f=\"TRUE\" g=\"1\" "
                       "h=\"on\">text<x/>more<y/></r>"));
    const XmlNode& root = *document.Root();
    // A leading 0 reads as octal (010 gives 8) and 0x or 0X reads as hex. Reading stops at the
    // first non-digit (12abc gives 12), and a missing attribute gives 0.
    EXPECT_EQ(root.IntegerAttribute("a"), 8u);
    EXPECT_EQ(root.IntegerAttribute("b"), 31u);
    EXPECT_EQ(root.IntegerAttribute("c"), 0xAF41B307u);
    EXPECT_EQ(root.IntegerAttribute("d"), 12u);
    EXPECT_EQ(root.IntegerAttribute("missing"), 0u);
    // "Yes" and "TRUE" count as true whatever their case, but "1" and "on" do not, and a missing
    // attribute is false.
    EXPECT_TRUE(root.BooleanAttribute("e"));
    EXPECT_TRUE(root.BooleanAttribute("f"));
    EXPECT_FALSE(root.BooleanAttribute("g"));
    EXPECT_FALSE(root.BooleanAttribute("h"));
    EXPECT_FALSE(root.BooleanAttribute("missing"));
    EXPECT_EQ(root.StringAttribute("missing"), "");
    // Text joins the character data on both sides of the child elements.
    EXPECT_EQ(root.Text(), "textmore");
    ASSERT_EQ(root.Children().size(), 2u);
    EXPECT_EQ(root.Children()[0]->Name(), "x");
    EXPECT_EQ(root.Children()[1]->Name(), "y");
    EXPECT_EQ(root.Children()[1]->Parent(), &root);
    // Attributes come back in document order.
    ASSERT_EQ(root.Attributes().size(), 8u);
    EXPECT_EQ(root.Attributes()[0].first, "a");
}

TEST(XmlNodeTest, ErrorsKeepTheirTextAndLineAndTheFirstLineInvalidTokenIsTold) {
    XmlDocument document;
    EXPECT_FALSE(document.Parse(std::string("\xb3\x07\x41\xaf\x01\0\0\0", 8)));
    EXPECT_TRUE(document.InvalidToken());
    EXPECT_EQ(document.ErrorLine(), 1);
    EXPECT_EQ(document.ErrorText(), "not well-formed (invalid token)");

    EXPECT_FALSE(document.Parse("<a>\n<b>\n</a>"));
    EXPECT_FALSE(document.InvalidToken());
    EXPECT_EQ(document.ErrorLine(), 3);
}

TEST(XmlNodeTest, DeepNestingAndEndlessSiblingsFailInsteadOfExhaustingTheMachine) {
    std::string deep;
    // 100000 open tags go past the depth limit, and that failure is not flagged as an invalid
    // token.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    XmlDocument document;
    EXPECT_FALSE(document.Parse(deep));
    EXPECT_FALSE(document.InvalidToken());

    std::string nested;
    // Exactly kMaxDepth levels still parse, so the limit itself is allowed.
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i)
        nested += "<a>";
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i)
        nested += "</a>";
    EXPECT_TRUE(document.Parse(nested));
}

TEST(XmlEscapeTest, MarkupCharactersAndLineBreaksAreEscaped) {
    EXPECT_EQ(XmlEscape("a&b<c>d'e\"f"), "a&amp;b&lt;c&gt;d&apos;e&quot;f");
    // An existing entity is escaped again, so "&lt;" reads back as itself rather than as "<".
    EXPECT_EQ(XmlEscape("&lt;"), "&amp;lt;");
    // Tab, CR and LF become character references, so XML attribute-value normalisation cannot turn
    // them into spaces on reading.
    EXPECT_EQ(XmlEscape("1\t2\r\n3"), "1&#9;2&#13;&#10;3");
    EXPECT_EQ(XmlAttribute("name", "x<y"), "name=\"x&lt;y\"");
}

TEST(XmlEscapeTest, EveryValueReadsBackExactly) {
    // The values cover markup, controls, an embedded NUL (length 27 keeps it), Latin-1 bytes,
    // broken and valid UTF-8, and a 1 MiB string.
    const std::string values[] = {
        "plain",
        "&<>'\" all five",
        "tab\there, CR\rLF\n end",
        std::string("control \x01\x1b and nul \0 inside", 27),
        "Latin-1 caf\xe9 na\xefve",
        "half a sequence \xc3",
        "surrogate \xed\xa0\x80 and overlong \xc0\xaf",
        "UTF-8 caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
        std::string(1 << 20, 'n'),
    };
    for (const std::string& value : values) {
        XmlDocument document;
        // The trailing w attribute checks that parsing carries on past any companion.
        ASSERT_TRUE(document.Parse("<r " + XmlAttribute("v", value) + " w=\"1\"/>")) << value.substr(0, 40);
        EXPECT_EQ(document.Root()->StringAttribute("v"), value);
        // The companion never shows as an attribute of its own.
        EXPECT_EQ(document.Root()->Attributes().size(), 2u);
    }
}

TEST(XmlEscapeTest, OnlyWhatXmlCannotCarryGetsACompanion) {
    // Tab, CR, LF and valid UTF-8 can be carried, but a lone Latin-1 byte or a control character
    // cannot.
    EXPECT_TRUE(XmlCanCarry("a\tb\r\n caf\xc3\xa9"));
    EXPECT_FALSE(XmlCanCarry("caf\xe9"));
    EXPECT_FALSE(XmlCanCarry("bell\x07"));
    // A value that cannot be carried gets a v-raw companion holding its bytes in hex, here 07.
    EXPECT_EQ(XmlAttribute("v", "\x07"), "v=\"\xef\xbf\xbd\" v-raw=\"07\"");
}

TEST(XmlEscapeTest, ADamagedCompanionLeavesTheAttributeAsWritten) {
    XmlDocument document;
    // "4g" is not valid hex, so v keeps its written text. A w-raw without a w does not create w.
    ASSERT_TRUE(document.Parse("<r v=\"shown\" v-raw=\"4g\" w-raw=\"41\"/>"));
    EXPECT_EQ(document.Root()->StringAttribute("v"), "shown");
    EXPECT_FALSE(document.Root()->HasAttribute("w"));
}

} // namespace
} // namespace korv
