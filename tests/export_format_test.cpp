// The formats of orbset-export one by one: reals as the shortest decimal of
// their 32-bit value, JSON text a parser takes back whatever a title holds,
// the tolerant reading of a map, CSV quoting, picture file names and XML
// text.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>

#include "csv.hpp"
#include "json.hpp"
#include "map.hpp"
#include "rows.hpp"
#include "svg.hpp"

namespace {

using namespace orbset::exporter;

// A JSON value whose reals are read as 32-bit floats (strtof), the way a
// reader of the export takes them back.
using float_json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                        std::uint64_t, float>;

TEST(ExportFormat, RealsAreTheShortestDecimalOfTheFloat) {
  const struct {
    float x;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},  // not 0.10000000149011612, its value widened to double
      {-0.0f, "-0.0"},  // "-0" would read back as the integer 0
      {1.0f, "1"},
      {0.70710677f, "0.70710677"},
      {std::bit_cast<float>(0x3F3504F4u), "0.7071068"},  // the neighbour of the one above
      {1.0000001f, "1.0000001"},
      {-4.4721365f, "-4.4721365"},
      {1e-5f, "1e-05"},
      {16777216.0f, "16777216"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortest(c.x), c.text);
    // And the record writer uses it for every real in a record.
    record r = record::array({static_cast<double>(c.x)});
    EXPECT_EQ(dump_line(r), std::string("[") + c.text + "]");
  }
}

TEST(ExportFormat, RecordsReadBackBitForBit) {
  // Every float that reaches a record comes back as the same bits.
  for (std::uint32_t bits : {0x3DCCCCCDu, 0xBF800000u, 0x3F3504F3u, 0x00000001u, 0x7F7FFFFFu,
                             0x80000000u, 0x3EAAAAABu}) {
    const float x = std::bit_cast<float>(bits);
    const auto back = float_json::parse(dump_line(record::array({static_cast<double>(x)})));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back[0].get<float>()), bits) << shortest(x);
  }
}

TEST(ExportFormat, TextsStayValidJsonAndNonFiniteRealsBecomeNull) {
  record r = record::object();
  r["title"] = std::string("A \"QUOTED\" \\ TITLE\twith\x01" "control and \xE9 Latin-1");
  r["nan"] = std::nan("");
  r["inf"] = -INFINITY;
  const std::string line = dump_line(r);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto back = nlohmann::json::parse(line);  // throws on invalid JSON or UTF-8
  EXPECT_EQ(back["title"], "A \"QUOTED\" \\ TITLE\twith\x01" "control and \xEF\xBF\xBD Latin-1");
  EXPECT_TRUE(back["nan"].is_null());
  EXPECT_TRUE(back["inf"].is_null());
}

TEST(ExportFormat, LargeMatricesRenderedAsTheRecordWriterWritesThem) {
  // The rows of a matrix rendered on several threads give the line the
  // record writer gives the same matrix held as record arrays, whatever
  // the number of threads and wherever the rows split; so does a row
  // source that fills each row itself.
  const struct {
    std::size_t rows, cols;
  } shapes[] = {{0, 0}, {1, 1}, {3, 5}, {7, 1}, {300, 301}};  // the last above the parallel threshold
  for (const auto& shape : shapes) {
    std::vector<double> x(shape.rows * shape.cols);
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double v = std::sin(0.37 * static_cast<double>(k)) / static_cast<double>(1 + k % 7);
      x[k] = k % 11 == 3 ? -0.0 : k % 13 == 5 ? 0.0 : v;
    }
    if (x.size() > 20) {
      x[17] = std::nan("");
      x[19] = 1e-40;  // a subnormal float
    }
    record plain = record::array();
    for (std::size_t i = 0; i < shape.rows; ++i) {
      record row = record::array();
      for (std::size_t j = 0; j < shape.cols; ++j) row.push_back(x[i * shape.cols + j]);
      plain.push_back(row);
    }
    const std::string want = dump_line(record::object({{"m", plain}}));
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.cols) + " on " + std::to_string(threads));
      EXPECT_EQ(dump_line(record::object({{"m", matrix_rows(x.data(), shape.rows, shape.cols, threads)}})), want);
      const record filled = matrix_rows(
          shape.rows, shape.cols,
          [&](std::size_t i, double* row) {
            for (std::size_t j = 0; j < shape.cols; ++j) row[j] = x[i * shape.cols + j];
          },
          threads);
      // Written in pieces, the large text straight to the sink.
      std::string pieces;
      int calls = 0;
      write_line(record::object({{"m", filled}}), [&](std::string_view s) {
        pieces += s;
        ++calls;
      });
      EXPECT_EQ(pieces, want + "\n");
      EXPECT_EQ(calls, shape.rows * shape.cols > 1000 ? 3 : 1);
    }
  }
}

TEST(ExportFormat, MapReadTolerantly) {
  // Two spellings of the same record: keys at the top level or under
  // "source", coordinates as x and y or as a pair, electrons under either
  // name; unknown keys ignored; a blank line skipped.
  const std::string text =
      R"({"file":"a.smi","line":3,"name":"pyrrole","smiles":"c1cc[nH]c1","centres":[{"atom":4,"element":"N","type":"N2","electrons":2,"h":1.5,"x":0,"y":1.2}],"bonds":[{"i":1,"j":2,"k":0.8}],"charge":0,"electrons":6,"extra":[1,2]})"
      "\n\n"
      R"({"block":7,"source":{"file":"b.sdf","line":10,"name":"x","smiles":"C=C"},"centers":[{"atom":0,"symbol":"C","pi_electrons":1,"xy":[1.5,-2]},{"element":"C"}],"bonds":[[1,2,1.0],{"pair":[2,1],"k":0.9}]})"
      "\n";
  const auto m = parse_map(text, "t.map");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].file, "a.smi");
  EXPECT_EQ(m[0].line, 3);
  EXPECT_EQ(m[0].smiles, "c1cc[nH]c1");
  ASSERT_EQ(m[0].centres.size(), 1u);
  EXPECT_EQ(m[0].centres[0].atom, 4);
  EXPECT_EQ(m[0].centres[0].element, "N");
  EXPECT_EQ(m[0].centres[0].type, "N2");
  EXPECT_EQ(m[0].references(), std::vector<std::optional<int>>{2});
  EXPECT_TRUE(m[0].has_coordinates());
  EXPECT_EQ(m[0].electrons, 6);
  EXPECT_EQ(m[0].bonds.at(0).k, 0.8);

  EXPECT_EQ(m[1].block, 7);
  EXPECT_EQ(m[1].file, "b.sdf");
  EXPECT_EQ(m[1].name, "x");
  ASSERT_EQ(m[1].centres.size(), 2u);
  EXPECT_EQ(m[1].centres[0].element, "C");
  EXPECT_EQ(m[1].centres[0].x, 1.5);
  EXPECT_EQ(m[1].centres[0].y, -2.0);
  EXPECT_FALSE(m[1].has_coordinates());  // the second centre has none
  EXPECT_EQ(m[1].references(), (std::vector<std::optional<int>>{1, 1}));
  EXPECT_EQ(m[1].bonds.at(0).j, 2);
  EXPECT_EQ(m[1].bonds.at(1).i, 2);
  EXPECT_EQ(m[1].bonds.at(1).k, 0.9);

  // Read in step with the deck, records are found by their block key, else
  // by position; a record for a later block waits for it.
  std::istringstream in(text);
  map_reader reader(in, "t.map");
  const map_record* r = reader.record_for(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name, "pyrrole");
  EXPECT_EQ(r->map_line, 1);
  EXPECT_EQ(reader.record_for(2), nullptr);
  r = reader.record_for(7);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name, "x");
  EXPECT_EQ(r->map_line, 3);
  EXPECT_EQ(reader.record_for(8), nullptr);

  // Whole numbers beyond an int are read as absent, and those within it
  // cut toward zero.
  const auto big = parse_map(
      R"({"block":1e300,"line":-2147483649,"charge":2147483647.9,"electrons":-2147483648,)"
      R"("centres":[{"atom":-1e300,"electrons":3e9}],"bonds":[[1e300,2],{"pair":[2,-1e20]},{"i":4e9,"j":2.7}]})"
      "\n",
      "t.map");
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(big[0].block, std::nullopt);
  EXPECT_EQ(big[0].line, std::nullopt);
  EXPECT_EQ(big[0].charge, 2147483647);
  EXPECT_EQ(big[0].electrons, -2147483647 - 1);
  ASSERT_EQ(big[0].centres.size(), 1u);
  EXPECT_EQ(big[0].centres[0].atom, std::nullopt);
  EXPECT_EQ(big[0].references(), std::vector<std::optional<int>>{std::nullopt});
  ASSERT_EQ(big[0].bonds.size(), 3u);
  EXPECT_EQ(big[0].bonds[0].i, 0);
  EXPECT_EQ(big[0].bonds[0].j, 2);
  EXPECT_EQ(big[0].bonds[1].j, 0);
  EXPECT_EQ(big[0].bonds[2].i, 0);
  EXPECT_EQ(big[0].bonds[2].j, 2);
}

TEST(ExportFormat, MapErrorsNameFileAndLine) {
  try {
    parse_map("{\"name\":\"ok\"}\n{\"name\": broken\n", "t.map");
    FAIL() << "no error";
  } catch (const map_error& e) {
    EXPECT_EQ(std::string(e.what()), "t.map:2: error: not a JSON object on one line");
  }
  EXPECT_THROW(parse_map("[1,2]\n", "t.map"), map_error);
}

TEST(ExportFormat, CsvFieldsAndPictureNames) {
  const struct {
    const char* in;
    const char* out;
  } fields[] = {
      {"BENZENE", "BENZENE"},
      {"A, B", "\"A, B\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
  };
  for (const auto& f : fields) EXPECT_EQ(csv_field(f.in), f.out);

  const struct {
    int block;
    const char* title;
    const char* name;
  } names[] = {
      {1, "BUTADIENE                      ", "001-butadiene.svg"},
      {12, "PYRIDINE (NITROGEN AT CENTRE 1, H(N) = 0.5)", "012-pyridine-nitrogen-at-centre-1-h-n-0-5.svg"},
      {3, "../../etc/passwd", "003-etc-passwd.svg"},
      {4, "    ", "004.svg"},
      {5, "\xE9T\xC9", "005-t.svg"},
  };
  for (const auto& n : names) EXPECT_EQ(svg_file_name(n.block, n.title), n.name);
}

TEST(ExportFormat, XmlTextEscapesMarkupAndReplacesBadBytes) {
  EXPECT_EQ(xml_text("A<B & \"C\" 'D'>"), "A&lt;B &amp; &quot;C&quot; &apos;D&apos;&gt;");
  EXPECT_EQ(xml_text("\x01x\x7f"), "?x?");
  EXPECT_EQ(xml_text("\xCE\xB2 \xE9 \xED\xA0\x80"), "\xCE\xB2 ? ???");  // a surrogate is not UTF-8
}

}  // namespace
