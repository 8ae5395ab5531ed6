/*
 * Builds MP4, QuickTime, M4A, HEIF, AVIF and CR3 files, which all nest their metadata in
 * length-prefixed boxes. Specs for tracks and images are filled in first, then shared by several
 * files. The last seed covers the two special box sizes, 64-bit and zero.
 */
#include "seeds.h"
#include "support/bmff_fixtures.h"
#include "support/image_fixtures.h"
#include "support/jpeg_fixtures.h"

static SeedSet bmffSeeds("bmff", [] {
    using namespace fixtures;
    TrackSpec video, audio;
    video.Turn = 1;
    audio.Handler = "soun";
    audio.Codec = "mp4a";
    HeifSpec heic;
    heic.Items = {{1, "hvc1", "", Bytes(200, 0x11)},
                  {2, "Exif", "", exifItem(photoTiff(false))},
                  {3, "mime", "application/rdf+xml", bytesOf("<x:xmpmeta/>"), true}};
    // The order matters: PrimaryProperties refers to these by position, counted from 1.
    heic.Properties = {ispe(4032, 3024), irot(3), imir(0)};
    // The high bit marks a property as essential and the low bits are its index: 0x82 is 0x80 + 2,
    // the rotation, and 0x83 the mirroring.
    heic.PrimaryProperties = {1, 0x82, 0x83};
    // A copy, so items and properties stay the same and only the brand and the layout of the item
    // locations differ.
    HeifSpec avif = heic;
    avif.Brand = "avif";
    avif.IlocVersion = 2;
    avif.OffsetSize = 8, avif.LengthSize = 8, avif.BaseOffsetSize = 4;
    // The genre number is one above the ID3v1 index, so 18 means 17, Rock. Data type 13 marks the
    // cover as JPEG.
    const Bytes tags = itunesTags({ilstText("\xA9nam", "Song"), ilstPair("trkn", 3, 12),
                                   ilstItem("gnre", 0, Bytes{0, 18}), ilstItem("covr", 13, decodableJpeg(16, 16))});
    const Bytes keys = quickTimeKeys({{"com.apple.quicktime.location.ISO6709", "+37.7749-122.4194+012.300/"},
                                      {"com.apple.quicktime.creationdate", "2024-01-02T03:04:05+0100"}});
    // Movie times count from 1904, 2082844800 seconds before the Unix epoch, so 3787009445 is Unix
    // time 1704164645. Durations are in timescale units: 10010 / 1000 and 6006 / 600 are both
    // 10.01 seconds.
    return Seeds{
        {"mp4_tracks_and_tags",
         movieFile("isom", {mvhd(0, 3787009445ull, 0, 1000, 10010), trak(video), trak(audio), tags})},
        {"mov_keys_moov_at_end", movieFile("qt  ",
                                           {mvhd(1, 3787009445ull, 0, 600, 6006), trak(video), keys,
                                            container("udta", {userText("\xA9xyz", "+48.8584+002.2945/")})},
                                           20000, true)},
        {"m4a_cover", movieFile("M4A ", {mvhd(0, 0, 0, 44100, 441000), trak(audio), tags})},
        {"heic_exif_xmp_transforms", heifFile(heic)},
        {"avif_iloc_v2", heifFile(avif)},
        {"cr3", cr3File(canonIfd0(6), canonExif(), canonGps(), decodableJpeg(16, 8), decodableJpeg(32, 16))},
        {"largesize_and_size_zero",
         joined({ftyp("mp42", {"isom"}), largeBox("free", Bytes(20, 0)), container("moov", {mvhd(0, 0, 0, 10, 100)}),
                 [] {
                     Bytes b;
                     // Size zero means that the box runs to the end of the file, so this mdat has
                     // to be the last one.
                     putU32be(b, 0);
                     append(b, "mdat");
                     append(b, Bytes(100, 0));
                     return b;
                 }()})},
    };
});
