#pragma once
// The GIF image model: an image of frames made from bitmaps, reduced to palette images and
// LZW-coded when the image is saved, and the writer that lays the image out as GIF bytes.
// Standard library only.

#include "Bitmap.h"
#include "Dib.h"
#include "Progress.h"
#include "WorkArea.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vizode::gif {

class TGIFImage;

// How a direct-colour picture is reduced to a palette. Only ByFrequency (the frequency
// histogram quantiser) and GreyRamp (256 grey levels) are provided; the others are
// never chosen when a bitmap is saved.
enum class ColourMappingMethod : uint8_t {
    ByFrequency = 0,
    MedianCut = 1,
    Fixed224 = 2,
    Fixed216 = 3,
    ChannelRamps = 4,
    GreyRamp = 5,
};

// The method every frame made from a direct-colour bitmap is reduced with.
constexpr ColourMappingMethod GlobalMappingMethod = ColourMappingMethod::ByFrequency;

// Up to 256 colours, red, green, blue per entry with nothing between entries. Copied as
// a whole record.
struct GifColourTable {
    int32_t Used = 0;
    std::array<uint8_t, 3 * 256> Entries{};
};

// The image-wide data, shared by reference count.
struct TGIFData {
    std::vector<std::string> CommentLines;
    uint8_t PixelAspect = 0;
    uint8_t GlobalColourBits = 0;
    uint8_t ColourResolution = 0;
    GifColourTable GlobalColourTable;
};

// A frame's coded data, shared by reference count.
struct TGIFItem {
    // The frame's complete image data: code size byte, data sub-blocks, terminator.
    std::unique_ptr<MemoryStream> CodedStream;
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    uint8_t ColourBits = 0;
    GifColourTable FrameColourTable;
};

enum class ExtensionKind : uint8_t { GraphicControl = 0, PlainText = 1, Application = 2, Comment = 3 };

// One extension block of a frame. FixedBlock is the first sub-block as stored: its size
// byte followed by the fixed bytes. A graphic control extension holds 04, flags (bit 0
// transparency, bit 1 user input, bits 2-4 disposal), delay low, delay high, transparent
// index, 00.
struct TExtension {
    ExtensionKind ExtKind = ExtensionKind::GraphicControl;
    std::optional<std::vector<std::string>> DataLines;
    std::array<uint8_t, 13> FixedBlock{};
};

// One picture of the image: the bitmap it was made from and, once saved, its coded data.
// The frame is owned by its image's FrameList; OwnerImage points back and is not owned.
class TGIFFrame {
public:
    explicit TGIFFrame(TGIFImage* owner);

    void ResetEncodedItem();
    void ReplaceSourceBitmap();
    // Stores a copy of the bitmap; nullptr (or an empty bitmap) empties the frame.
    // Nothing is encoded here.
    void Assign(const TBitmap* source);
    // Reduces SourceBitmap to a palette image (unless it already is one) and codes it.
    void EncodeFrameFromBitmap();
    // Fills the frame's colour table and coded data from an indexed BMP file image.
    void EncodeFrameFromDib(MemoryStream& stream);
    // Codes a frame of the given size and colour table (colourCount four-byte entries)
    // with encode, which writes the image data to its target: the coded item, the
    // frame's and the global colour table and the logical screen follow from it.
    void EncodeFrameData(int32_t width, int32_t height, const uint8_t* quads, int32_t colourCount,
                         const std::function<void(MemoryStream&, const ProgressCallback&)>& encode);

    // The picture size: SourceBitmap's, else the coded size, else 0 x 0.
    int32_t Width() const;
    int32_t Height() const;

    TGIFImage* OwnerImage = nullptr;
    std::unique_ptr<TBitmap> SourceBitmap;
    std::shared_ptr<TGIFItem> EncodedItem;
    std::optional<std::vector<TExtension>> ExtensionList;
    int32_t OriginLeft = 0;
    int32_t OriginTop = 0;
    bool IsInterlaced = false;
    bool IsDamaged = false;
    bool IsGreyscale = false;
    TColor TransparentKey = clNone;
    uint16_t DelayMs = 0;
    uint8_t DisposalCode = 0;
    bool UsesLocalTable = false;

private:
    // The owner's work area for encodes, or none.
    WorkArea* workArea() const;
};

// TGIFImage: a GIF picture of one or more frames. Assigning a bitmap only stores a copy
// of it; the colour reduction and LZW coding run when the image is saved, once per frame.
// Reading GIF files, the clipboard and animation playback are not part of it.
class TGIFImage {
public:
    TGIFImage();
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;
    ~TGIFImage();

    // Replaces the image by one frame made from the bitmap; nullptr empties it.
    void Assign(const TBitmap* source);
    void ClearImage();
    int32_t AppendFrame(const TBitmap& graphic);
    void RecomputeLogicalScreen();
    void EncodePendingFrames();

    // The writer. SaveToFile writes the file through a temporary file in the same folder
    // renamed over the target when complete, so a failed save keeps what was there.
    void SaveToStream(MemoryStream& stream);
    void WriteData(MemoryStream& stream);
    void SaveToFile(const std::string& fileName);
    void WriteGifStream(MemoryStream& target, bool WithSizePrefix);

    int Width() const { return LogicalScreenWidth; }
    int Height() const { return LogicalScreenHeight; }
    bool Empty() const { return FrameList.empty(); }
    // A GIF's size follows from its frames: both always fail.
    [[noreturn]] void SetWidth(int width);
    [[noreturn]] void SetHeight(int height);

    bool Transparent = false;
    std::function<void()> OnChange;
    ProgressCallback OnProgress;

    std::shared_ptr<TGIFData> SharedData;
    uint8_t FormatVersion = 0;
    std::vector<std::unique_ptr<TGIFFrame>> FrameList;
    int32_t CurrentFrameIndex = 0;
    uint16_t LogicalScreenWidth = 0;
    uint16_t LogicalScreenHeight = 0;
    TColor ScreenBackground = 0;
    bool LoopEnabled = false;
    bool DataDamaged = false;
    uint16_t LoopCount = 0;
    // Where the encodes of this image take their work memory from: a caller that saves
    // image after image keeps one area and sets it here, so repeated saves touch no new
    // pages; null is plain allocation. The coded data of the frames lives in it too, so
    // the area must outlive the image.
    WorkArea* WorkMemory = nullptr;

private:
    void changed();
};

// Builds the 8-bit indexed BMP file image of a bitmap: 1078 bytes of headers and colour
// table, then the index rows bottom-up. The caller owns the returned stream.
std::unique_ptr<MemoryStream> ConvertToIndexedDib(const TBitmap& bitmap, int targetBits,
                                                  ColourMappingMethod method);

// Zeroes the table, then takes min(256, count) blue-green-red-reserved quads as
// red-green-blue entries.
void FillColourTableFromQuads(GifColourTable& table, const uint8_t* quads, int32_t count);

// Writer helpers.
void SyncControlExtension(TGIFFrame& frame);
void WriteSubBlockLines(MemoryStream& stream, const std::vector<std::string>& lines);
int ColourBitsOf(int32_t count);
// Bits per pixel of a colour table of used entries: the fewest (at least 1) whose
// 2^bits entries hold them all; 256 entries give 8, 16 give 4, 2 give 1.
int ColourBitsFor(int32_t used);
int FindColourIndex(const GifColourTable& table, TColor colour);

// The messages the GIF path shows.
namespace messages {
inline constexpr const char* NoData = "Нет данных для записи в формате GIF";
inline constexpr const char* EncodeError = "Ошибка кодировки данных в формат GIF";
inline constexpr const char* BadColourCount = "Неверное число цветов; должно быть степенью числа 2";
inline constexpr const char* CannotResize = "Невозможно изменить размер изображения GIF";
inline constexpr const char* InvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* TooLarge =
    "Изображение не помещается в формат GIF: ширина и высота не могут превышать 65535 точек";
inline constexpr const char* WriteFailed = "Ошибка записи в файл %s";
} // namespace messages

} // namespace vizode::gif
