// Random drawings of lines and arcs, handed over in random order and direction: the program
// must put them back into their path, write every arc the way it is run with an I/J centre
// that fits both end points, and report the lengths the geometry has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace kopa::testing {
namespace {

constexpr double kPi = 3.141592653589793;

// One element of the expected path. The record may hold the end points the other way round, so the
// checks compare with the fields; x1 to y2 have no default and must be set before use.
struct Segment {
    bool arc = false;
    bool clockwise = false;
    double x1, y1, x2, y2;  // as the path runs
    double cx = 0, cy = 0, radius = 0;
    double length = 0;
    std::string record;  // as the host writes it
};

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9f", value);
    return text;
}

// Walks from (0,0), each element starting where the one before ended, so the path has no gaps. The
// ends of an element are at least about 1.04 apart (radius 3, turn 20 degrees), far above the
// tolerance of 0.01 in the test's configuration. Changing the order of the random draws changes
// the drawing of every seed.
std::vector<Segment> RandomPath(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> length(5.0, 20.0);
    std::uniform_int_distribution<int> degrees(0, 359);
    std::uniform_int_distribution<int> sweep(20, 270);
    std::uniform_real_distribution<double> radius(3.0, 10.0);
    std::bernoulli_distribution coin(0.5);
    std::vector<Segment> path;
    double x = 0;
    double y = 0;
    for (int i = 0; i < count; ++i) {
        Segment s;
        s.x1 = x;
        s.y1 = y;
        if (coin(random)) {
            const double heading = degrees(random) * kPi / 180.0;
            const double l = length(random);
            s.x2 = x + l * std::cos(heading);
            s.y2 = y + l * std::sin(heading);
            s.length = l;
            const bool reversed = coin(random);
            s.record = ' ';
            s.record += Number(reversed ? s.x2 : s.x1) + " " + Number(reversed ? s.y2 : s.y1) +
                        " " + Number(reversed ? s.x1 : s.x2) + " " + Number(reversed ? s.y1 : s.y2);
        } else {
            s.arc = true;
            s.clockwise = coin(random);
            s.radius = radius(random);
            const int startAngle = degrees(random);
            const int turn = sweep(random);
            const int endAngle = s.clockwise ? startAngle - turn : startAngle + turn;
            // The centre lies one radius back from the current point along the start angle, so the
            // arc begins where the path stands.
            s.cx = x - s.radius * std::cos(startAngle * kPi / 180.0);
            s.cy = y - s.radius * std::sin(startAngle * kPi / 180.0);
            s.x2 = s.cx + s.radius * std::cos(endAngle * kPi / 180.0);
            s.y2 = s.cy + s.radius * std::sin(endAngle * kPi / 180.0);
            s.length = s.radius * turn * kPi / 180.0;
            // Arcs are always handed over counter-clockwise, in angles from 0 to 360.
            int from = s.clockwise ? endAngle : startAngle;
            // A clockwise arc is the same curve run backwards, so its ends swap: start 30 with a
            // turn of 90 ends at -60 and is recorded from 300 to 30.
            int to = s.clockwise ? startAngle : endAngle;
            // The remainder of a negative angle is negative, hence the added 360 and the second
            // remainder.
            from = (from % 360 + 360) % 360;
            to = (to % 360 + 360) % 360;
            s.record = "ci " + Number(s.cx) + " " + Number(s.cy) + " " + Number(s.radius) + " " +
                       std::to_string(from) + " " + std::to_string(to) + " 1 0";
        }
        x = s.x2;
        y = s.y2;
        path.push_back(s);
    }
    return path;
}

struct Block {
    int motion;
    double x, y, i, j;
};

// The first word of a letter in `line` from `from` on, as a whole number; false when the letter
// does not follow at once.
bool ReadWord(const std::string& line, std::size_t& at, char letter, long& value) {
    // A failed read leaves the position alone. A successful one moves it past the word, so calls
    // chain: from 0 in "X10000Y0" it becomes 6, where Y is read next.
    if (at >= line.size() || line[at] != letter) return false;
    const char* begin = line.c_str() + at + 1;
    char* end = nullptr;
    value = std::strtol(begin, &end, 10);
    if (end == begin) return false;
    at += 1 + static_cast<std::size_t>(end - begin);
    return true;
}

// The motion blocks "G0nX..Y..[I..J..]" of a program, in thousandths.
std::vector<Block> ParseBlocks(const std::string& program) {
    std::vector<Block> blocks;
    std::istringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
        for (std::size_t start = line.find("G0"); start != std::string::npos;
             start = line.find("G0", start + 1)) {
            std::size_t at = start + 2;
            // A G0 that no motion digit, X and Y follow is passed over and the search goes on in
            // the same line; G90G01X10000Y0 yields motion 1 with x 10.
            if (at >= line.size() || line[at] < '0' || line[at] > '3') continue;
            const int motion = line[at++] - '0';
            long x = 0, y = 0, i = 0, j = 0;
            if (!ReadWord(line, at, 'X', x) || !ReadWord(line, at, 'Y', y)) continue;
            std::size_t arcAt = at;
            if (!ReadWord(line, arcAt, 'I', i) || !ReadWord(line, arcAt, 'J', j)) i = j = 0;
            blocks.push_back({motion, x / 1000.0, y / 1000.0, i / 1000.0, j / 1000.0});
            break;
        }
    }
    return blocks;
}

// A missing label gives -1, which no length can equal, so both length checks fail on it. The text
// is converted first because the labels are UTF-8.
double NoteValue(const std::string& writeBack, const std::string& label) {
    const std::string text = FromShiftJis(writeBack);
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::stod(text.substr(at + label.size()));
}

TEST(RandomPaths, ArcsFitTheirEndPointsAndLengthsAddUp) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // A fixed seed repeats its path and shuffle, though the distributions may draw differently
        // under another standard library.
        std::mt19937 random(seed);
        const std::vector<Segment> path = RandomPath(random, 30);
        std::vector<std::string> records;
        double cuttingLength = 0;
        for (const Segment& s : path) {
            records.push_back(s.record);
            cuttingLength += s.length;
        }
        std::shuffle(records.begin(), records.end(), random);
        // With hp1 and hp2 both at 0 0 the start offset is zero, so the program's coordinates
        // compare directly with the drawing's.
        std::string drawing = "hq\nhp1   0 0\nhp2   0 0\nhp3   0 0\nlt1\nlc1\n";
        for (const std::string& record : records) drawing += record + "\n";

        TestHost host;
        host.WriteHostText("jwc_temp.txt", drawing);
        // The brace directly after G00 keeps the X word on the same line, as in G00X0Y0; a line
        // end between them would hide the positioning block from ParseBlocks.
        host.WriteHostText("kopa.cfg",
                           "KOPA\n##1##\n{\n0.01\n}\n##4##\n{\nG00}\n##11##\n{\n}\n##13##\n{\n\n}\n"
                           "##18##\n{\n}\n##23##\n{\n}\n##33##\n{\n}\n##43##\n{\n}\n##53##\n{\n}\n"
                           "##63##\n{\n}\n##98##\n{\nM30\n}\n");
        const HostRun run = host.RunInProcess({"out.nc"});
        ASSERT_EQ(run.status, 0) << "seed " << seed << "\n" << ReadableShiftJis(run.console);

        const std::vector<Block> blocks = ParseBlocks(run.files.at("out.nc"));
        // The count has to stop the test, since the loop below reads one block beyond the
        // segment's index.
        ASSERT_EQ(blocks.size(), path.size() + 1) << "seed " << seed;  // and the positioning block
        for (std::size_t k = 0; k < path.size(); ++k) {
            const Segment& s = path[k];
            const Block& from = blocks[k];
            const Block& block = blocks[k + 1];
            EXPECT_NEAR(block.x, s.x2, 0.001) << "seed " << seed << " block " << k;
            EXPECT_NEAR(block.y, s.y2, 0.001) << "seed " << seed << " block " << k;
            if (!s.arc) {
                EXPECT_EQ(block.motion, 1) << "seed " << seed << " block " << k;
                continue;
            }
            // The record gives each arc counter-clockwise, so a G02 here shows that the program
            // turned it round to follow the path.
            EXPECT_EQ(block.motion, s.clockwise ? 2 : 3) << "seed " << seed << " block " << k;
            const double centreX = from.x + block.i;
            const double centreY = from.y + block.j;
            const double startRadius = std::hypot(from.x - centreX, from.y - centreY);
            const double endRadius = std::hypot(block.x - centreX, block.y - centreY);
            // Three words each rounded to a thousandth.
            EXPECT_NEAR(startRadius, endRadius, 0.002) << "seed " << seed << " block " << k;
            // Equal radii alone would also fit a wrong centre on the bisector of the end points.
            EXPECT_NEAR(startRadius, s.radius, 0.002) << "seed " << seed << " block " << k;
        }
        const std::string& writeBack = run.files.at("jwc_temp.txt");
        EXPECT_NEAR(NoteValue(writeBack, "(加工部) ="), cuttingLength, 0.051) << "seed " << seed;
        EXPECT_EQ(NoteValue(writeBack, "(早送り) ="), 0.0) << "seed " << seed;
    }
}

}  // namespace
}  // namespace kopa::testing
