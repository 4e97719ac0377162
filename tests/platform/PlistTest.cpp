/*
 * Checks property lists in both directions: values written to XML text and read back, and the SAX
 * parser underneath the reader. The tests write files into a temporary folder or pass XML in
 * memory, then compare the resulting values, the exact bytes or the captured log lines. A
 * recurring rule is that input the reader refuses yields an empty container and an error line,
 * never part of the content. For the parser itself, tinyxml2 serves as the reference: its own walk
 * over a document gives the events, or the error, that the parser must reproduce. The last test
 * bounds the processor time of a parse with very many attributes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "FileUtilsTestSupport.h"
#include "platform/SAXParser.h"

namespace {

using qz::Value;
using qz::ValueMap;
using qz::ValueVector;
using qz::test::FilesFixture;
using qz::test::readAll;
using qz::test::writeAll;

// Inheriting the files fixture puts `files`, `folder` and `root` directly in reach of the test
// bodies. GoogleTest builds a new object for each test, so no test sees another's files.
class PlistTest : public ::testing::Test, public FilesFixture {
protected:
    // The length is passed along with the pointer, and an empty string is a valid argument that
    // reads as an empty map.
    ValueMap readMap(const std::string &xml) {
        return files->getValueMapFromData(xml.data(), static_cast<int32_t>(xml.size()));
    }
    static std::string plist(const std::string &body) {
        // The body starts on the second line, after the XML declaration. Error messages for text
        // wrapped here therefore count one line more than for the bare body.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
    }
};

// The text in front of the root value in every written file. The layout test compares whole files
// against it, so a change in the writer's header must be repeated here byte for byte.
constexpr const char *kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"/>\n"
    "\n"
    "<plist version=\"1.0\">\n";

TEST_F(PlistTest, WrittenTextIsLaidOutLineByLine) {
    // A single key keeps the expected text independent of the order in which a map is walked.
    ValueMap one;
    one["n"] = Value(3);
    ASSERT_TRUE(files->writeToFile(one, root + "one.plist"));
    EXPECT_EQ(readAll(folder / "one.plist"), std::string(kHead) +
                                                 "    <dict>\n"
                                                 "        <key>n</key>\n"
                                                 "        <integer>3</integer>\n"
                                                 "    </dict>\n"
                                                 "</plist>\n");

    ASSERT_TRUE(files->writeValueMapToFile(ValueMap(), root + "empty.plist"));
    EXPECT_EQ(readAll(folder / "empty.plist"), std::string(kHead) + "    <dict/>\n</plist>\n");

    // One value of each kind inside an array, so the order is fixed.
    ValueVector items;
    // A double is written with 16 decimals and a float with 7, so 1.5 gives two different texts
    // although both become a `real` element.
    items.emplace_back(1.5);
    items.emplace_back(1.5f);
    items.emplace_back(true);
    items.emplace_back(std::string("a < b & c"));
    items.emplace_back(uint32_t{4000000000u}); // unsigned and byte values are integers, not dropped
    items.emplace_back(static_cast<unsigned char>(65));
    items.emplace_back(); // NONE cannot be written and is left out
    // A container inside a container is indented by four more spaces than its parent, which puts
    // the -7 at twelve.
    items.emplace_back(ValueVector{Value(-7)});
    ASSERT_TRUE(files->writeValueVectorToFile(items, root + "items.plist"));
    EXPECT_EQ(readAll(folder / "items.plist"), std::string(kHead) +
                                                   "    <array>\n"
                                                   "        <real>1.5000000000000000</real>\n"
                                                   "        <real>1.5000000</real>\n"
                                                   "        <true/>\n"
                                                   "        <string>a &lt; b &amp; c</string>\n"
                                                   "        <integer>4000000000</integer>\n"
                                                   "        <integer>65</integer>\n"
                                                   "        <array>\n"
                                                   "            <integer>-7</integer>\n"
                                                   "        </array>\n"
                                                   "    </array>\n"
                                                   "</plist>\n");

    // The writer does not create missing folders; a path it cannot open gives false.
    EXPECT_FALSE(files->writeToFile(one, root + "no/such/dir/x.plist"));
}

TEST_F(PlistTest, UnsignedAndByteValuesKeepTheirKeysValue) {
    ValueMap map;
    map["u"] = Value(uint32_t{7});
    map["b"] = Value(static_cast<unsigned char>(200));
    ASSERT_TRUE(files->writeToFile(map, root + "u.plist"));
    // The file has one integer element for all integer kinds, so the kind is lost on the way: the
    // unsigned 7 and the byte 200 come back equal to plain int values.
    const ValueMap back = files->getValueMapFromFile(root + "u.plist");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.at("u"), Value(7));
    EXPECT_EQ(back.at("b"), Value(200));
}

TEST_F(PlistTest, ReadingBuildsNestedValuesWithLenientNumbers) {
    const ValueMap map = readMap(plist(
        "<dict>"
        "<key>int</key><integer>12abc</integer>"
        "<key>none</key><integer></integer>"
        "<key>neg</key><integer>  -5</integer>"
        "<key>real</key><real>1.5e2</real>"
        "<key>str</key><string/>"
        "<key>text</key><string>a &amp; b\n line</string>"
        "<key>yes</key><true/>"
        "<key>twice</key><integer>1</integer><integer>2</integer>"
        "<key>when</key><date>2020-01-01</date><string>after date</string>"
        "<key>nested</key><dict><key>list</key><array><integer>1</integer><dict><key>k</key><false/></dict>"
        "<array/></array></dict>"
        "<key>after</key><real>0.25</real>"
        "</dict>"));

    // Numbers are read as far as they make sense: "12abc" gives 12, an empty element 0, and
    // leading blanks are skipped.
    EXPECT_EQ(map.at("int"), Value(12));
    EXPECT_EQ(map.at("none"), Value(0));
    EXPECT_EQ(map.at("neg"), Value(-5));
    EXPECT_EQ(map.at("real"), Value(150.0));
    EXPECT_EQ(map.at("str"), Value(std::string()));
    EXPECT_EQ(map.at("text"), Value(std::string("a & b\n line")));
    EXPECT_EQ(map.at("yes"), Value(true));
    // A key stays current after its value, so a second value without a key of its own replaces the
    // first: 1, then 2.
    EXPECT_EQ(map.at("twice"), Value(2));
    EXPECT_EQ(map.at("when"), Value(std::string("after date"))); // the date is skipped, its key stays current
    EXPECT_EQ(map.at("after"), Value(0.25));

    const ValueMap &nested = map.at("nested").asValueMap();
    const ValueVector &list = nested.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], Value(1));
    EXPECT_EQ(list[1].asValueMap().at("k"), Value(false));
    // An empty array element must give an empty vector, not a value of type NONE.
    EXPECT_EQ(list[2].getType(), Value::Type::VECTOR);
    // Eleven keys stand directly in the root; "list" and "k" belong to the nested containers and
    // must not leak out.
    EXPECT_EQ(map.size(), 11u);
}

TEST_F(PlistTest, ArrayRootsAndRoundTrips) {
    writeAll(folder / "data/list.plist",
             plist("<array><string>b</string><integer>2</integer><dict><key>x</key><real>1</real></dict></array>"));
    // A relative name is looked up below the resource root, and a file in its data folder is found
    // without naming that folder.
    const ValueVector list = files->getValueVectorFromFile("list.plist");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], Value(std::string("b")));
    EXPECT_EQ(list[1], Value(2));
    EXPECT_EQ(list[2].asValueMap().at("x"), Value(1.0));
    // A missing file and an empty list look the same to the caller: both give an empty vector.
    EXPECT_TRUE(files->getValueVectorFromFile("missing.plist").empty());

    ValueMap map;
    // The characters with a meaning in XML must be escaped by the writer and restored by the
    // reader, or the comparison of the whole map below fails.
    map["name"] = Value(std::string("Ada <&> \"quoted\""));
    map["level"] = Value(12);
    map["ratio"] = Value(0.5);
    map["on"] = Value(false);
    map["list"] = Value(ValueVector{Value(1), Value(std::string("two")), Value(ValueMap{{"k", Value(true)}})});
    map["empty"] = Value(ValueMap());
    ASSERT_TRUE(files->writeToFile(map, root + "round.plist"));
    EXPECT_EQ(files->getValueMapFromFile(root + "round.plist"), map);
}

// Records the events a parse delivers.
class Recorder : public qz::SAXDelegator {
public:
    void startElement(void *, const char *name, const char **attributes) override {
        std::string line = std::string("start ") + name;
        // The attributes come as alternating names and values ended by a null pointer, hence the
        // step of two.
        for (const char **a = attributes; *a; a += 2) line += std::string(" ") + a[0] + "=" + a[1];
        events.push_back(line);
    }
    void endElement(void *, const char *name) override { events.push_back(std::string("end ") + name); }
    void textHandler(void *, const char *text, int32_t length) override {
        // The length decides where the text ends; the handler does not look for a terminating
        // zero.
        events.push_back("text " + std::string(text, static_cast<size_t>(length)));
    }
    std::vector<std::string> events;
};

TEST_F(PlistTest, SaxEventsArriveInDocumentOrderAndMalformedXmlIsRefused) {
    Recorder recorder;
    qz::SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    const std::string xml = "<?xml version=\"1.0\"?><!-- note --><a x=\"1\" y=\"&lt;\">t1<b/>t2</a>";
    EXPECT_TRUE(parser.parse(xml.data(), xml.size()));
    // The declaration and the comment give no event, the entity in `y` arrives decoded, and `<b/>`
    // gives a start and an end like any other element.
    EXPECT_THAT(recorder.events,
                ::testing::ElementsAre("start a x=1 y=<", "text t1", "start b", "end b", "text t2", "end a"));

    // Recorder and parser are both used again, so the old events must go before the check that the
    // broken text delivers none.
    recorder.events.clear();
    testing::internal::CaptureStdout();
    // The integer element is still open when the dict is closed. No event is expected even for the
    // tags before that point: the parser has to know that the whole text is well formed before it
    // calls the delegator.
    const std::string broken = "<dict><key>a</key><integer>1</dict>";
    EXPECT_FALSE(parser.parse(broken.data(), broken.size()));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(readMap(plist(broken)).empty());
    EXPECT_TRUE(readMap("").empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, ::testing::HasSubstr("[ERROR]: SAXParser: malformed XML (XML_ERROR_MISMATCHED_ELEMENT at line 1)\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("[ERROR]: SAXParser: malformed XML (XML_ERROR_MISMATCHED_ELEMENT at line 2)\n"));
}

TEST_F(PlistTest, ATruncatedFileGivesNothingRatherThanPartOfItsContent) {
    ValueMap map;
    for (int i = 0; i < 20; ++i) map["k" + std::to_string(i)] = Value(i);
    ASSERT_TRUE(files->writeToFile(map, root + "whole.plist"));
    const std::string whole = readAll(folder / "whole.plist");
    // Shows that the uncut file reads back in full, so the empty results below come from the cuts
    // alone.
    ASSERT_EQ(files->getValueMapFromFile("whole.plist"), map);

    testing::internal::CaptureStdout();
    // The last cut is the hardest case. The file ends with a line break, the closing plist tag and
    // another line break, ten bytes in all, so without them the dict is complete and closed and
    // only the outer end tag is missing. The result must still be empty.
    for (size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 10}) {
        writeAll(folder / "cut.plist", whole.substr(0, cut));
        // Each round rewrites the same file name, so entries cached for it are dropped before it
        // is read again.
        files->purgeCachedEntries();
        EXPECT_TRUE(files->getValueMapFromFile("cut.plist").empty()) << cut;
    }
    EXPECT_THAT(testing::internal::GetCapturedStdout(), ::testing::HasSubstr("SAXParser: malformed XML"));
}

TEST_F(PlistTest, ARootOfTheOtherKindGivesAnEmptyResultAndAnError) {
    // Both files hold a container of the requested kind, but nested inside a root of the other
    // kind. The reader must not pick that inner one as the result; the third file has no container
    // at all.
    writeAll(folder / "array.plist", plist("<array><integer>1</integer><dict><key>k</key><true/></dict></array>"));
    writeAll(folder / "dict.plist", plist("<dict><key>k</key><integer>1</integer><array><string>s</string></array></dict>"));
    writeAll(folder / "bare.plist", plist("<integer>4</integer>"));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(files->getValueMapFromFile("array.plist").empty());
    EXPECT_TRUE(files->getValueVectorFromFile("dict.plist").empty());
    EXPECT_TRUE(files->getValueMapFromFile("bare.plist").empty());
    EXPECT_TRUE(files->getValueVectorFromFile("bare.plist").empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, ::testing::HasSubstr("DictMaker: the property list's content is not inside one root dict\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("DictMaker: the property list's content is not inside one root array\n"));
}

TEST_F(PlistTest, ContentAfterTheRootNeverReachesAContainerThatWasReplaced) {
    // The array under "l" is closed, then replaced by a string; the stray array after the root must not be
    // written into the freed one (AddressSanitizer saw exactly that in the fuzzing corpus).
    const std::string dictFirst = plist("<dict><key>l</key><array><false/></array><key>l</key><string>x</string></dict>"
                                        "<array><false/><dict><key>k</key><true/></dict></array>");
    // The mirrored case with an array as root: the dict under "d" is replaced by a string, and a
    // stray dict follows the root. It goes through a file because the in-memory helper reads maps
    // only.
    const std::string arrayFirst = plist("<array><dict><key>d</key><dict><key>k</key><true/></dict>"
                                         "<key>d</key><string>x</string></dict></array>"
                                         "<dict><key>k</key><false/></dict>");
    writeAll(folder / "array-first.plist", arrayFirst);
    testing::internal::CaptureStdout();
    // Content after the root makes the whole list invalid; the root, though complete, is not
    // returned either.
    EXPECT_TRUE(readMap(dictFirst).empty());
    EXPECT_TRUE(files->getValueVectorFromFile("array-first.plist").empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, ::testing::HasSubstr("DictMaker: the property list's content is not inside one root dict\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("DictMaker: the property list's content is not inside one root array\n"));
}

// The writer writes only what the reader reads back: a chain of dictionaries (or arrays) as deep as the reader's
// XML library accepts round-trips, one level more is refused with an error line and no file.
TEST_F(PlistTest, ValuesNestedDeeperThanTheReaderAcceptsAreNotWritten) {
    // `levels` containers, the innermost holding one string: the document nests levels + 2 elements deep.
    const auto chain = [](int levels, bool arrays) {
        Value at(std::string("leaf"));
        // Builds from the inside out: each round wraps the value so far in one more container, so
        // the string ends up in the innermost one.
        for (int i = 0; i < levels; ++i) at = arrays ? Value(ValueVector{at}) : Value(ValueMap{{"k", at}});
        return at;
    };
    // With the library's limit at 100 this gives 96 containers. Together with the plist element
    // and the string they nest 98 elements deep, the figure in the expected message; one container
    // more makes 99 and must be refused.
    const int deepest = TINYXML2_MAX_ELEMENT_DEPTH - 4; // the "plist" element and the string count too
    for (const bool arrays : {false, true}) {
        const Value readable = chain(deepest, arrays);
        const Value unreadable = chain(deepest + 1, arrays);
        const std::string name = arrays ? "arrays" : "dicts";
        // Picks the writer that fits the root's kind, so the same checks run for dictionaries and
        // arrays.
        const auto write = [&](const Value &value, const std::string &file) {
            return arrays ? files->writeValueVectorToFile(value.asValueVector(), root + file)
                          : files->writeValueMapToFile(value.asValueMap(), root + file);
        };
        testing::internal::CaptureStdout();
        const bool wroteReadable = write(readable, name + "-ok.plist");
        const bool wroteUnreadable = write(unreadable, name + "-deep.plist");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(wroteReadable) << name;
        EXPECT_FALSE(wroteUnreadable) << name;
        // The refusal has to come before the file is created: an empty or half-written file would
        // also fail here.
        EXPECT_FALSE(std::filesystem::exists(folder / (name + "-deep.plist"))) << name;
        EXPECT_THAT(log, ::testing::HasSubstr("[ERROR]: Property list not written to " + root + name +
                                              "-deep.plist: its values nest deeper than a property list can be read "
                                              "back (98 elements)\n"));
        if (arrays) {
            // Comparing the whole value checks every level of the chain at once, down to the
            // string.
            EXPECT_EQ(Value(files->getValueVectorFromFile(root + name + "-ok.plist")), readable);
        } else {
            EXPECT_EQ(Value(files->getValueMapFromFile(root + name + "-ok.plist")), readable);
        }
    }
}

// The events tinyxml2's own walk gives for a document, attributes included, in the Recorder's form; or the
// library's error name and line.
std::vector<std::string> libraryEvents(const std::string &xml) {
    // Only elements and texts are noted. Comments, declarations and other nodes fall to the
    // visitor's defaults and leave no line, while a CDATA section is a text node to the library
    // and is noted as one. Returning true keeps the walk going.
    struct Walk : tinyxml2::XMLVisitor {
        bool VisitEnter(const tinyxml2::XMLElement &e, const tinyxml2::XMLAttribute *a) override {
            std::string line = std::string("start ") + e.Value();
            for (; a; a = a->Next()) line += std::string(" ") + a->Name() + "=" + a->Value();
            events.push_back(line);
            return true;
        }
        bool VisitExit(const tinyxml2::XMLElement &e) override {
            events.push_back(std::string("end ") + e.Value());
            return true;
        }
        bool Visit(const tinyxml2::XMLText &t) override {
            events.push_back(std::string("text ") + t.Value());
            return true;
        }
        std::vector<std::string> events;
    } walk;
    // Entities are decoded and whitespace is preserved, so a text made only of line breaks between
    // two tags counts as an event. The parser is compared against exactly these settings.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        // Formed like the parser's log line after its prefix, so that the caller can search the
        // log for it unchanged.
        return {std::string("malformed XML (") + document.ErrorName() + " at line " +
                std::to_string(document.ErrorLineNum()) + ")"};
    }
    document.Accept(&walk);
    return walk.events;
}

// The parser reads the tags' attributes itself: what the delegator gets is what tinyxml2 reads, for every form of
// tag, value and neighbouring node, and a tag the library refuses is refused with its error name and line.
TEST_F(PlistTest, AttributesReachTheDelegatorAsTheXmlLibraryReadsThem) {
    // The first group covers odd but accepted forms, among them text that only looks like a tag
    // with attributes inside a comment, a declaration or a CDATA section. Several of the refused
    // ones have two faults, such as a repeated `x` followed by an unquoted `y`, where the parser
    // must report the one the library reports. The grouping is for the reader only: the loop below
    // goes by the library's verdict.
    const std::string documents[] = {
        "<a x=\"1\" y='two' z = \"3\"/>",
        "< a x=\"1\"></a >",
        "<a x=\"&lt;&gt;&amp;&quot;&apos;\" y=\"&#x41;&#66;&#x20AC;\" z=\"&bogus; & &#xZZ; &#;tail\"/>",
        "<a x=\"one\r\ntwo\n\rthree\rfour\nfive\" y=\"<>'\"/>",
        "<a x=\"1\"y=\"2\"/>",
        "<r><a></a x=\"gone\"><b></b/></r>",
        "<?xml version=\"1.0\" note=\"a > b\"?><!-- <c x=\"no\"> --><r><![CDATA[<d y=\"no\"/>]]>"
        "<!DOCTYPE x [ <!ELEMENT r ANY> ]><e k=\"v\">t</e></r>",
        "<r\n  x=\"1\"\n  y=\"2\"\n>\n<k v=\"\n\"/></r>",
        "<\xc3\xa9l\xc3\xa9ment \xc3\xa9t\xc3\xa9=\"\xc3\xa9\"/>",
        // refused
        "<r>\n<a x=\"1\" x=\"2\"/></r>",
        "<r><a x=\"1\"\n y=\"2\"\n\n x=\"3\" y=\"4\"/></r>",
        "<r><a x=\"1\" x=\"2\" y=3/></r>",
        "<r><a x=\"1\" x=\"2\" ?/></r>",
        "<r><a></a x=\"1\" x=\"2\"></r>",
        "<r>\n\n<a x=1/></r>",
        "<r><a x\"1\"/></r>",
        "<r><a x=\"1/></r>",
        "<r><a x=\"1\" ?/></r>",
        "<r><a x=\"1\"",
        "<r><1a/></r>",
        "<r><a></b></r>",
        "<r><!-- open",
    };
    for (const std::string &xml : documents) {
        Recorder recorder;
        qz::SAXParser parser;
        parser.setDelegator(&recorder);
        testing::internal::CaptureStdout();
        const bool parsed = parser.parse(xml.data(), xml.size());
        const std::string log = testing::internal::GetCapturedStdout();
        const std::vector<std::string> expected = libraryEvents(xml);
        // Event lines begin with "start", "end" or "text", so a single line beginning with
        // "malformed" can only be the library's refusal.
        if (expected.size() == 1 && expected[0].rfind("malformed", 0) == 0) {
            EXPECT_FALSE(parsed) << xml;
            EXPECT_TRUE(recorder.events.empty()) << xml;
            EXPECT_THAT(log, ::testing::HasSubstr("[ERROR]: SAXParser: " + expected[0] + "\n")) << xml;
        } else {
            EXPECT_TRUE(parsed) << xml << "\n" << log;
            EXPECT_EQ(recorder.events, expected) << xml;
        }
    }
}

// Attributes cost linear time: 200,000 on one element (which took tinyxml2 minutes on its own, n * n / 2
// comparisons) take about ten times the processor time of 20,000 (a quadratic parse: a hundred times), and in an
// uninstrumented build well under a second. This thread's processor time is measured, so a busy machine does not
// count; the bounds leave a factor of two to three.
TEST_F(PlistTest, AnElementOfManyAttributesParsesInLinearTime) {
    struct Count : qz::SAXDelegator {
        void startElement(void *, const char *name, const char **attributes) override {
            // The plist element around the dict has an attribute of its own, which must not enter
            // the count.
            if (strcmp(name, "dict") != 0) return;
            for (const char **a = attributes; *a; a += 2) {
                ++count;
                // Keeping the last value shows that the attributes arrive in order up to the final
                // one: for n = 20000 it must be "19999".
                last = a[1];
            }
        }
        void endElement(void *, const char *) override {}
        void textHandler(void *, const char *, int32_t) override {}
        int count{0};
        std::string last;
    };
    const auto secondsOf = [](clockid_t clock) {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    };
    // The processor time of one parse of an element of n attributes.
    const auto parse = [&](int n) {
        // Every attribute name is different (a0, a1 and so on), as a repeated one would be refused
        // as malformed.
        std::string element = "<dict";
        for (int i = 0; i < n; ++i) element += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        element += "><key>k</key><integer>5</integer></dict>";
        const std::string xml = plist(element);
        Count counter;
        qz::SAXParser parser;
        parser.setDelegator(&counter);
        // Only the parse lies between the two clock readings; building the text and the second
        // reading through `readMap` are not timed.
        const double start = secondsOf(CLOCK_THREAD_CPUTIME_ID);
        const bool parsed = parser.parse(xml.data(), xml.size());
        const double seconds = secondsOf(CLOCK_THREAD_CPUTIME_ID) - start;
        EXPECT_TRUE(parsed) << n;
        EXPECT_EQ(counter.count, n);
        EXPECT_EQ(counter.last, std::to_string(n - 1));
        // The property list reader ignores attributes, so the dict still holds its one key.
        EXPECT_EQ(readMap(xml), (ValueMap{{"k", Value(5)}})) << n;
        return seconds;
    };
    const double tenth = parse(20000);
    const double whole = parse(200000);
    // The limit is a ratio of two runs on the same machine, so it needs no absolute speed: if the
    // small parse takes 0.01 s, the large one may take up to 0.4 s, where linear growth predicts
    // 0.1 s and quadratic growth 1 s.
    EXPECT_LT(whole, 40 * tenth) << "20,000 attributes: " << tenth << " s, 200,000: " << whole << " s";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The absolute bound is left out under the sanitizers, whose checks slow the code down; the
    // ratio above still applies, since both runs are slowed.
    EXPECT_LT(whole, 1.0) << "200,000 attributes";
#endif
}

} // namespace
