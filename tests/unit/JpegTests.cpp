/*
 * These tests cover the JPEG codec. The output of EncodeJpeg is checked byte by byte by walking
 * its marker segments, then decoded again with DecodeJpeg and compared with the source within
 * limits set for each kind of picture. Files written with libjpeg directly cover greyscale,
 * inverted CMYK and progressive input. Broken input is built by editing a valid file's frame
 * header, cutting it short or overwriting bytes, and it must always end in an Error whose message
 * is "JPEG error #" followed by the libjpeg code, with warnings such as a premature end included.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "core/Error.h"
#include "core/Utf.h"
#include "image/Jpeg.h"
#include "support/ImagePatterns.h"

namespace kadrix {
namespace {

// One marker segment: marker is the byte after 0xFF; SOI is recorded with an empty body.
struct Segment {
    int marker;
    std::string body;  // without marker and length
};

// Walks the marker segments up to and including the first SOS, then skips the
// entropy-coded data to the EOI (stuffed 0xFF00 and RSTn belong to the data).
std::vector<Segment> WalkSegments(const std::string& jpeg, bool* endsWithEoi) {
    std::vector<Segment> out;
    *endsWithEoi = false;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    // Input that does not begin with SOI gives no segments at all.
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return out;
    out.push_back({0xD8, {}});
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (byte(i) != 0xFF) return out;
        const int marker = byte(i + 1);
        // The length is big-endian and counts its own two bytes, so the body is length - 2 bytes
        // starting four bytes after the 0xFF.
        const std::size_t length = (byte(i + 2) << 8) | byte(i + 3);
        // A length below 2 or one that runs past the end of the input stops the walk.
        if (length < 2 || i + 2 + length > jpeg.size()) return out;
        out.push_back({marker, jpeg.substr(i + 4, length - 2)});
        i += 2 + length;
        if (marker == 0xDA) {
            while (i + 1 < jpeg.size()) {
                // Inside scan data, 0xFF followed by 00 is a stuffed byte and 0xFF followed by D0
                // to D7 is a restart marker; 0xFF followed by any other byte is the next real
                // marker.
                if (byte(i) == 0xFF && byte(i + 1) != 0x00 && !(byte(i + 1) >= 0xD0 && byte(i + 1) <= 0xD7)) break;
                ++i;
            }
            // EOI counts only when its two bytes are the last two of the file.
            if (i + 2 == jpeg.size() && byte(i + 1) == 0xD9) *endsWithEoi = true;
            return out;
        }
    }
    return out;
}

TEST(JpegEncode, BaselineJfifQuality100With420) {
    const Image24 image = test::PatternedImage(67, 45, 30);
    const std::string jpeg = EncodeJpeg(image);
    bool endsWithEoi = false;
    const std::vector<Segment> segments = WalkSegments(jpeg, &endsWithEoi);
    EXPECT_TRUE(endsWithEoi);
    ASSERT_GE(segments.size(), 3u);
    EXPECT_EQ(segments[0].marker, 0xD8);
    EXPECT_EQ(segments[1].marker, 0xE0);
    EXPECT_EQ(segments[1].body.substr(0, 5), std::string("JFIF\0", 5));

    int quantTables = 0, huffmanTables = 0, sofCount = 0;
    for (const Segment& s : segments) {
        EXPECT_NE(s.marker, 0xC2) << "progressive";
        EXPECT_NE(s.marker, 0xC1) << "extended sequential";
        EXPECT_NE(s.marker, 0xDD) << "restart interval";
        if (s.marker == 0xDB) {
            // Each quantisation table is one byte holding precision and id, then 64 one-byte
            // entries; quality 100 makes every entry 1.
            for (std::size_t at = 0; at < s.body.size(); at += 65) {
                ASSERT_LE(at + 65, s.body.size());
                EXPECT_EQ(s.body[at] >> 4, 0) << "8-bit table";
                for (int k = 1; k <= 64; ++k) EXPECT_EQ(s.body[at + k], 1) << "table " << (s.body[at] & 15) << " " << k;
                ++quantTables;
            }
        } else if (s.marker == 0xC4) {
            std::size_t at = 0;
            // Each Huffman table is a class-and-id byte, 16 bytes counting the codes of each
            // length, then as many symbol bytes as those counts add up to.
            while (at + 17 <= s.body.size()) {
                int count = 0;
                for (int k = 1; k <= 16; ++k) count += static_cast<unsigned char>(s.body[at + k]);
                at += 17 + count;
                ++huffmanTables;
            }
        } else if (s.marker == 0xC0) {
            ++sofCount;
            const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s.body[i]); };
            // The frame body is precision, height, width and component count, then 3 bytes per
            // component (id, sampling, table); 67 x 45 is deliberately not a multiple of the block
            // size.
            ASSERT_EQ(s.body.size(), 6u + 3 * 3);
            EXPECT_EQ(b(0), 8);                  // precision
            EXPECT_EQ((b(1) << 8) | b(2), 45);   // height
            EXPECT_EQ((b(3) << 8) | b(4), 67);   // width
            EXPECT_EQ(b(5), 3);                  // components
            // Luma sampled 2x2 against 1x1 for both chroma components is 4:2:0 subsampling.
            EXPECT_EQ(b(6 + 1), 0x22);           // Y 2x2
            EXPECT_EQ(b(9 + 1), 0x11);           // Cb
            EXPECT_EQ(b(12 + 1), 0x11);          // Cr
            EXPECT_EQ(b(6 + 2), 0);              // Y uses table 0
            EXPECT_EQ(b(9 + 2), 1);
            EXPECT_EQ(b(12 + 2), 1);
        }
    }
    // Two quantisation tables match the selectors read from the frame header, table 0 for luma and
    // table 1 for chroma.
    EXPECT_EQ(quantTables, 2);
    EXPECT_EQ(huffmanTables, 4);
    EXPECT_EQ(sofCount, 1);
    // The walk ends at SOS, so a final SOS means every header segment before the scan parsed
    // cleanly.
    EXPECT_EQ(segments.back().marker, 0xDA);
}

struct Difference {
    int max = 0;
    double mean = 0;
};

// Compares channel bytes one by one, assuming both pictures have the same size, which callers
// assert first; the mean is taken over all width * height * 3 bytes.
Difference Compare(const Image24& a, const Image24& b) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x) {
            const int diff = std::abs(a.Row(y)[x] - b.Row(y)[x]);
            d.max = std::max(d.max, diff);
            sum += diff;
        }
    d.mean = sum / (3.0 * a.Width() * a.Height());
    return d;
}

Image24 GreyRamp() {
    Image24 image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) image.Row(y)[x] = static_cast<std::uint8_t>(x / 3 * 16 + y);
    return image;
}

// How far each kind of picture may come back from its JPEG. Per-pixel colour
// noise suffers from the 2x2 chroma subsampling, so only its mean is tight.
TEST(JpegRoundTrip, EachKindOfPictureComesBackWithinItsLimits) {
    struct Case {
        const char* name;
        Image24 image;
        int maxDiff;
        double maxMean;
    };
    const Case cases[] = {
        {"smooth", test::PatternedImage(200, 120, 0), 6, 1.0},
        {"noisy", test::PatternedImage(131, 77, 20), 48, 9.0},
        {"grey", GreyRamp(), 2, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image24 back = DecodeJpeg(EncodeJpeg(c.image));
        ASSERT_EQ(back.Width(), c.image.Width());
        ASSERT_EQ(back.Height(), c.image.Height());
        const Difference d = Compare(c.image, back);
        // Prints the measured numbers so the limits can be compared with what the encoder actually
        // achieves.
        std::printf("%s round trip: max abs diff %d, mean %.3f\n", c.name, d.max, d.mean);
        EXPECT_LE(d.max, c.maxDiff);
        EXPECT_LE(d.mean, c.maxMean);
    }
}

TEST(JpegRoundTrip, TinyAndOddSizes) {
    // Sizes smaller than one 8x8 block, and odd sizes that leave partial blocks and MCUs at the
    // edges.
    for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {17, 1}, {1, 17}, {33, 31}}) {
        const Image24 image = test::PatternedImage(w, h, 0);
        const Image24 back = DecodeJpeg(EncodeJpeg(image));
        EXPECT_EQ(back.Width(), w);
        EXPECT_EQ(back.Height(), h);
    }
}

TEST(JpegEncode, ViewWithNegativeStride) {
    const Image24 image = test::PatternedImage(40, 24, 0);
    // The view starts at the last row and has a negative stride, so the encoder reads the rows
    // bottom to top; all 40 * 3 = 120 bytes of the first row are checked within 8.
    ConstImageView24 flipped{image.Row(23), 40, 24, -image.Stride()};
    const Image24 back = DecodeJpeg(EncodeJpeg(flipped));
    // The top row of the decoded picture is the bottom row of the source.
    for (int x = 0; x < 120; ++x) EXPECT_LE(std::abs(back.Row(0)[x] - image.Row(23)[x]), 8) << x;
}

TEST(JpegEncode, TooWideForJpegIsAJpegError) {
    // 65535 still fits the 16-bit size field of the frame header but exceeds the largest dimension
    // libjpeg accepts, so encoding fails with JERR_IMAGE_TOO_BIG.
    Image24 image(65535, 1);
    try {
        EncodeJpeg(image);
        FAIL() << "encoded";
    } catch (const Error& e) {
        EXPECT_EQ(Utf16ToUtf8(e.Message()), "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG));
    }
}

// ---- other JPEGs, written with libjpeg directly ---------------------------

std::string CompressWithLibjpeg(int width, int height, int components, J_COLOR_SPACE space,
                                const std::vector<unsigned char>& pixels, bool progressive) {
    // Compresses at quality 95, progressive if asked, into a buffer that jpeg_mem_dest allocates;
    // that buffer is released with free after the compressor is destroyed.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are packed without padding, width * components bytes each; the const_cast is needed
        // because libjpeg's row type is not const.
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[cinfo.next_scanline * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

TEST(JpegDecode, GreyscaleComesOutAsBgr) {
    std::vector<unsigned char> grey(24 * 8);
    // Every row holds the same ramp: column x has the value x * 10, from 0 up to 230.
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<unsigned char>(i % 24 * 10);
    const Image24 image = DecodeJpeg(CompressWithLibjpeg(24, 8, 1, JCS_GRAYSCALE, grey, false));
    ASSERT_EQ(image.Width(), 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) {
            const std::uint8_t* p = image.Row(y) + 3 * x;
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            EXPECT_LE(std::abs(p[0] - x * 10), 6) << x;
        }
}

TEST(JpegDecode, AdobeCmykComesOutAsBgr) {
    // Inverted CMYK as Adobe writes it: with K = 255 (no black) C, M, Y hold R, G, B.
    std::vector<unsigned char> cmyk;
    for (int i = 0; i < 16 * 16; ++i) cmyk.insert(cmyk.end(), {200, 100, 50, 255});
    const Image24 image = DecodeJpeg(CompressWithLibjpeg(16, 16, 4, JCS_CMYK, cmyk, false));
    // The middle pixel; the bytes are in B, G, R order, so p[2] is red and should match the C
    // value of 200.
    const std::uint8_t* p = image.Row(8) + 3 * 8;
    EXPECT_NEAR(p[2], 200, 3);
    EXPECT_NEAR(p[1], 100, 3);
    EXPECT_NEAR(p[0], 50, 3);
}

TEST(JpegDecode, Progressive) {
    const Image24 source = test::PatternedImage(50, 30, 0);
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x) {
            const std::uint8_t* p = source.Row(y) + 3 * x;
            // Reorders the source's B, G, R bytes into the R, G, B order that libjpeg expects for
            // JCS_RGB.
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    const Image24 image = DecodeJpeg(CompressWithLibjpeg(50, 30, 3, JCS_RGB, rgb, true));
    EXPECT_LE(Compare(source, image).mean, 2.0);
}

// ---- broken input ----------------------------------------------------------

std::string JpegError(int code) { return "JPEG error #" + std::to_string(code); }

// Returns the error text, or "decoded WxH".
std::string DecodeOutcome(const std::string& bytes) {
    try {
        const Image24 image = DecodeJpeg(bytes);
        return "decoded " + std::to_string(image.Width()) + "x" + std::to_string(image.Height());
    } catch (const Error& e) {
        return Utf16ToUtf8(e.Message());
    }
}

bool IsJpegError(const std::string& message) {
    const std::string prefix = "JPEG error #";
    // Accepts only the prefix followed by at least one digit and nothing else.
    if (message.size() <= prefix.size() || message.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < message.size(); ++i)
        if (message[i] < '0' || message[i] > '9') return false;
    return true;
}

std::string ValidJpeg() { return EncodeJpeg(test::PatternedImage(64, 48, 10)); }

std::size_t FindMarker(const std::string& jpeg, int marker) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == marker) return i;
    return std::string::npos;
}

std::string WithSofSize(int width, int height) {
    std::string jpeg = ValidJpeg();
    const std::size_t sof = FindMarker(jpeg, 0xC0);
    // Counting from the 0xFF: the marker is at +1, the length at +2..+3, the precision at +4, the
    // height at +5..+6 and the width at +7..+8, all big-endian.
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

std::string RandomBytes() {
    // A fixed seed gives the same 1000 bytes on every run; the test expects them to fail the SOI
    // check.
    std::uint32_t state = 99;
    std::string bytes(1000, '\0');
    for (char& c : bytes) c = static_cast<char>(test::NextNoise(state));
    return bytes;
}

std::string UpToScan() {
    const std::string jpeg = ValidJpeg();
    // Keeps the tables and the frame header but cuts the file at SOS, so no scan follows.
    return jpeg.substr(0, FindMarker(jpeg, 0xDA));
}

// Found by fuzzing: 763 bytes, arithmetic-coded, claiming 65287 x 2298. The
// arithmetic decoder pads the missing data with zeros without a warning, so
// all 150 megapixels were decoded (seconds of work). Less than a bit per 8x8
// block cannot be a whole picture.
std::string ArithmeticCodedWithTooLittleData() {
    std::string jpeg = WithSofSize(65287, 2298);
    // Only the SOF marker byte changes; the Huffman-coded scan stays in place as data the
    // arithmetic decoder cannot use, and the claimed size stays huge.
    jpeg[FindMarker(jpeg, 0xC0) + 1] = static_cast<char>(0xC9);  // SOF9: sequential, arithmetic coding
    return jpeg;
}

// Each kind of broken file and the one error it gives, before any pixel is
// decoded where the header already tells.
TEST(JpegDecode, BrokenFilesGiveTheirError) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        int error;
    };
    // The end of data is reported as JWRN_JPEG_EOF rather than producing a padded picture. 16000 x
    // 16000 = 256 million pixels passes the size cap (see BigClaimTinyDataFailsFast) and 30000 x
    // 30000 = 900 million does not, so the cap lies between those two.
    const Case cases[] = {
        {"empty", [] { return std::string(); }, JWRN_JPEG_EOF},
        {"random bytes", RandomBytes, JERR_NO_SOI},
        {"only the start marker", [] { return ValidJpeg().substr(0, 2); }, JWRN_JPEG_EOF},
        {"header only", UpToScan, JWRN_JPEG_EOF},
        {"header and end, no scan", [] { return UpToScan() + "\xFF\xD9"; }, JERR_SOF_NO_SOS},
        {"width 0", [] { return WithSofSize(0, 48); }, JERR_EMPTY_IMAGE},
        {"height 0", [] { return WithSofSize(64, 0); }, JERR_EMPTY_IMAGE},
        {"65500 x 65500, over the cap", [] { return WithSofSize(65500, 65500); }, JERR_IMAGE_TOO_BIG},
        {"30000 x 30000, over the cap", [] { return WithSofSize(30000, 30000); }, JERR_IMAGE_TOO_BIG},
        // A cut-off file is not accepted even when the cut falls right at the end.
        {"end marker missing", [] { const std::string j = ValidJpeg(); return j.substr(0, j.size() - 2); }, JWRN_JPEG_EOF},
        {"too little data for the size claimed", ArithmeticCodedWithTooLittleData, JWRN_JPEG_EOF},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeOutcome(c.make()), JpegError(c.error)) << c.name;
}

TEST(JpegDecode, ABigFlatPictureStillDecodes) {
    // As small as a JPEG of that size gets: the data-size check above must let it through.
    const Image24 flat(4000, 3000);
    // 4000 x 3000 is 12 million pixels, yet the encoded data stays very small because the picture
    // is flat.
    EXPECT_EQ(DecodeOutcome(EncodeJpeg(flat.View())), "decoded 4000x3000");
}

TEST(JpegDecode, BigClaimTinyDataFailsFast) {
    // 16000 x 16000 is inside the cap, but the data ends after a few blocks.
    EXPECT_TRUE(IsJpegError(DecodeOutcome(WithSofSize(16000, 16000))));
}

TEST(JpegDecode, TruncatedInTheMiddleIsAnError) {
    const std::string jpeg = ValidJpeg();
    const std::size_t scan = FindMarker(jpeg, 0xDA);
    // Cuts at the start of the scan, in its middle, near its end and just before EOI; libjpeg then
    // sees either the end of the data or a marker, and either error is accepted.
    for (std::size_t n : {scan + 20, (scan + jpeg.size()) / 2, jpeg.size() - 10, jpeg.size() - 2}) {
        const std::string outcome = DecodeOutcome(jpeg.substr(0, n));
        EXPECT_TRUE(outcome == JpegError(JWRN_JPEG_EOF) || outcome == JpegError(JWRN_HIT_MARKER))
            << n << ": " << outcome;
    }
}

TEST(JpegDecode, EveryPrefixFailsCleanly) {
    const std::string jpeg = EncodeJpeg(test::PatternedImage(20, 12, 10));
    // Every prefix at least three bytes short of the whole file; ASSERT stops at the first bad
    // outcome so a single fault does not flood the log.
    for (std::size_t n = 0; n + 2 < jpeg.size(); ++n) {
        const std::string outcome = DecodeOutcome(jpeg.substr(0, n));
        ASSERT_TRUE(IsJpegError(outcome)) << n << ": " << outcome;
    }
}

TEST(JpegDecode, CorruptedBytesNeverCrash) {
    const std::string jpeg = ValidJpeg();
    std::uint32_t state = 7;
    for (int round = 0; round < 300; ++round) {
        std::string bad = jpeg;
        // Each round overwrites four bytes at random offsets; the fixed seed makes all 300 rounds
        // repeat exactly on every run.
        for (int k = 0; k < 4; ++k) bad[test::NextNoise(state) % bad.size()] = static_cast<char>(test::NextNoise(state));
        const std::string outcome = DecodeOutcome(bad);
        // Corrupted data may still decode; the test fails only on any other kind of outcome, such
        // as a crash or a different error.
        EXPECT_TRUE(outcome.rfind("decoded ", 0) == 0 || IsJpegError(outcome)) << outcome;
    }
}

}  // namespace
}  // namespace kadrix
