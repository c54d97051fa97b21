// The GIF stream writer: lays a TGIFImage out as the bytes of a GIF87a or GIF89a file.
// Every structure is written by its own small function, in stream order, into one
// memory stream; the target gets the finished GIF in a single write.

#include "GifImage.h"

#include "GifErrors.h"
#include "LittleEndian.h"
#include "Messages.h"

#include "SafeFile.h"

#include <algorithm>
#include <string_view>

namespace vizode::gif {

namespace {

constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t Trailer = 0x3B;
constexpr uint8_t BlockTerminator = 0x00;
constexpr int64_t GifDimensionLimit = 65535; // positions and sizes are 16-bit fields

std::string withName(std::string_view pattern, const std::string& name)
{
    const auto at = pattern.find("%s");
    if (at == std::string_view::npos)
        return std::string(pattern);
    std::string text;
    text.reserve(pattern.size() + name.size());
    text.append(pattern.substr(0, at)).append(name).append(pattern.substr(at + 2));
    return text;
}

uint8_t labelOf(ExtensionKind kind)
{
    switch (kind) {
    case ExtensionKind::GraphicControl:
        return 0xF9;
    case ExtensionKind::PlainText:
        return 0x01;
    case ExtensionKind::Application:
        return 0xFF;
    case ExtensionKind::Comment:
        return 0xFE;
    }
    return 0xFE;
}

// GIF stores positions and sizes in 16 bits; a frame that does not fit is refused
// instead of being written with its size cut to the low 16 bits.
void checkFitsGifFields(const TGIFImage& image)
{
    for (const auto& frame : image.FrameList) {
        const TGIFItem& item = *frame->EncodedItem;
        const int64_t width = std::max<int64_t>(frame->Width(), item.FrameWidth);
        const int64_t height = std::max<int64_t>(frame->Height(), item.FrameHeight);
        if (frame->OriginLeft < 0 || frame->OriginTop < 0 ||
            frame->OriginLeft + width > GifDimensionLimit ||
            frame->OriginTop + height > GifDimensionLimit)
            throw EInvalidGraphicOperation(messages::TooLarge);
    }
}

void writeHeader(MemoryStream& out, uint8_t formatVersion)
{
    out.write(formatVersion == 2 ? "GIF89a" : "GIF87a", 6);
}

// The colour table as red-green-blue triples: `count` entries of the record.
void writeColourTable(MemoryStream& out, const GifColourTable& table, int count)
{
    out.write(table.Entries.data(), 3 * std::size_t(count));
}

void writeLogicalScreenDescriptor(MemoryStream& out, TGIFImage& image)
{
    image.RecomputeLogicalScreen();
    const TGIFData& data = *image.SharedData;
    writeLe16(out, image.LogicalScreenWidth);
    writeLe16(out, image.LogicalScreenHeight);
    uint8_t flags = 0;
    uint8_t background = 0;
    const GifColourTable& table = data.GlobalColourTable;
    if (table.Used > 0) {
        // Global-table flag, colour resolution from the table size, unsorted, size field.
        // The size field is taken from the entry count as well, so that it always
        // describes the table that follows.
        const int bits = ColourBitsOf(table.Used);
        flags = uint8_t(0x80 + (bits - 1) * 16 + (bits - 1));
        if (image.ScreenBackground != clNone) {
            const int index = FindColourIndex(table, image.ScreenBackground);
            if (index >= 0)
                background = uint8_t(index);
        }
    }
    out.writeByte(flags);
    out.writeByte(background);
    out.writeByte(data.PixelAspect);
}

void writeLoopingExtension(MemoryStream& out, uint16_t loopCount)
{
    const uint8_t head[3] = {ExtensionIntroducer, 0xFF, 0x0B};
    out.write(head, 3);
    out.write("NETSCAPE2.0", 11);
    const uint8_t body[5] = {0x03, 0x01, uint8_t(loopCount), uint8_t(loopCount >> 8),
                             BlockTerminator};
    out.write(body, 5);
}

void writeExtension(MemoryStream& out, const TExtension& extension)
{
    out.writeByte(ExtensionIntroducer);
    out.writeByte(labelOf(extension.ExtKind));
    static const std::vector<std::string> NoLines;
    const auto& lines = extension.DataLines ? *extension.DataLines : NoLines;
    switch (extension.ExtKind) {
    case ExtensionKind::GraphicControl:
        out.write(extension.FixedBlock.data(), 6);
        break;
    case ExtensionKind::PlainText:
        out.write(extension.FixedBlock.data(), 13);
        WriteSubBlockLines(out, lines);
        break;
    case ExtensionKind::Application:
        out.write(extension.FixedBlock.data(), 12);
        WriteSubBlockLines(out, lines);
        break;
    case ExtensionKind::Comment:
        WriteSubBlockLines(out, lines);
        break;
    }
}

void writeImageDescriptor(MemoryStream& out, TGIFFrame& frame)
{
    TGIFItem& item = *frame.EncodedItem;
    out.writeByte(ImageSeparator);
    writeLe16(out, uint16_t(frame.OriginLeft));
    writeLe16(out, uint16_t(frame.OriginTop));
    writeLe16(out, uint16_t(item.FrameWidth));
    writeLe16(out, uint16_t(item.FrameHeight));
    uint8_t flags = 0;
    if (frame.UsesLocalTable) {
        item.ColourBits = uint8_t(ColourBitsFor(item.FrameColourTable.Used));
        flags = uint8_t(0x80 + item.ColourBits - 1);
    }
    if (frame.IsInterlaced)
        flags |= 0x40;
    out.writeByte(flags);
    // A local table always has the 2^bits entries its size field announces.
    if (frame.UsesLocalTable)
        writeColourTable(out, item.FrameColourTable, 1 << item.ColourBits);
}

void writeFrame(MemoryStream& out, TGIFFrame& frame)
{
    if (frame.ExtensionList)
        for (const TExtension& extension : *frame.ExtensionList)
            writeExtension(out, extension);
    writeImageDescriptor(out, frame);
    const MemoryStream& coded = *frame.EncodedItem->CodedStream;
    out.write(coded.data(), coded.size());
}

} // namespace

int ColourBitsOf(int32_t count)
{
    for (int bits = 1; bits <= 8; ++bits)
        if (count == (1 << bits))
            return bits;
    throw EInvalidGraphicOperation(messages::BadColourCount);
}

int FindColourIndex(const GifColourTable& table, TColor colour)
{
    if (colour == clNone)
        return -1;
    // Colours here are plain red, green, blue; the high byte carries no colour.
    const uint8_t red = GetRValue(colour);
    const uint8_t green = GetGValue(colour);
    const uint8_t blue = GetBValue(colour);
    const int used = std::clamp<int32_t>(table.Used, 0, 256);
    for (int i = 0; i < used; ++i)
        if (table.Entries[3 * i] == red && table.Entries[3 * i + 1] == green &&
            table.Entries[3 * i + 2] == blue)
            return i;
    return -1;
}

void WriteSubBlockLines(MemoryStream& stream, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        // A longer line is cut to one full sub-block, not split.
        const std::size_t length = std::min<std::size_t>(line.size(), 255);
        if (length > 0) {
            stream.writeByte(uint8_t(length));
            stream.write(line.data(), length);
        }
    }
    stream.writeByte(BlockTerminator);
}

void SyncControlExtension(TGIFFrame& frame)
{
    // 1. The last graphic control extension governs the frame.
    TExtension* control = nullptr;
    if (frame.ExtensionList)
        for (TExtension& extension : *frame.ExtensionList)
            if (extension.ExtKind == ExtensionKind::GraphicControl)
                control = &extension;

    // 2. A delay, transparency or disposal needs one.
    if (control == nullptr &&
        (frame.DelayMs > 0 || frame.TransparentKey != clNone || frame.DisposalCode != 0)) {
        if (!frame.ExtensionList)
            frame.ExtensionList.emplace();
        TExtension created;
        created.ExtKind = ExtensionKind::GraphicControl;
        created.FixedBlock[0] = 4;
        frame.ExtensionList->push_back(created);
        control = &frame.ExtensionList->back();
    }

    // 3. Delay in hundredths of a second, transparency and disposal from the frame.
    if (control != nullptr) {
        uint8_t* block = control->FixedBlock.data();
        const uint16_t hundredths = uint16_t(frame.DelayMs / 10);
        block[2] = uint8_t(hundredths);
        block[3] = uint8_t(hundredths >> 8);
        const int index =
            FindColourIndex(frame.EncodedItem->FrameColourTable, frame.TransparentKey);
        if (index >= 0) {
            block[4] = uint8_t(index);
            block[1] |= 0x01;
        } else {
            block[1] &= uint8_t(~0x01);
        }
        block[1] = uint8_t((block[1] & 0xE3) | ((frame.DisposalCode * 4) & 0x1C));
    }

    // 4. Comments without text are dropped.
    if (frame.ExtensionList) {
        auto& list = *frame.ExtensionList;
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i].ExtKind == ExtensionKind::Comment &&
                (!list[i].DataLines || list[i].DataLines->empty()))
                list.erase(list.begin() + std::ptrdiff_t(i));
        }
    }

    // 5. Any extension needs the newer format.
    if (frame.ExtensionList && !frame.ExtensionList->empty() && frame.OwnerImage != nullptr)
        frame.OwnerImage->FormatVersion = 2;
}

void TGIFImage::WriteGifStream(MemoryStream& target, bool WithSizePrefix)
{
    // A frameless image has nothing to write.
    if (FrameList.empty())
        throw EInvalidGraphicOperation(messages::NoData);
    checkFitsGifFields(*this);

    // Code what is not coded yet; bring every frame's extensions up to date.
    EncodePendingFrames();
    for (const auto& frame : FrameList)
        SyncControlExtension(*frame);
    checkFitsGifFields(*this);

    // The whole GIF is built in memory first, in stream order; the coded data is most of
    // it, so room for all of it is taken at once rather than grown into.
    MemoryStream out(WorkMemory);
    std::size_t codedBytes = 0;
    for (const auto& frame : FrameList)
        if (frame->EncodedItem->CodedStream)
            codedBytes += frame->EncodedItem->CodedStream->size();
    out.reserve(codedBytes + 4096);
    const TGIFData& data = *SharedData;

    // A comment needs the newer format.
    if (!data.CommentLines.empty())
        FormatVersion = 2;
    writeHeader(out, FormatVersion);

    writeLogicalScreenDescriptor(out, *this);
    if (data.GlobalColourTable.Used > 0)
        writeColourTable(out, data.GlobalColourTable, data.GlobalColourTable.Used);

    // Looping only means something for an animation.
    if (LoopEnabled && FrameList.size() > 1)
        writeLoopingExtension(out, LoopCount);

    for (const auto& frame : FrameList)
        writeFrame(out, *frame);

    // The image comment follows the last frame.
    if (!data.CommentLines.empty()) {
        out.writeByte(ExtensionIntroducer);
        out.writeByte(0xFE);
        WriteSubBlockLines(out, data.CommentLines);
    }

    out.writeByte(Trailer);
    if (WithSizePrefix)
        writeLe32(target, uint32_t(out.size()));
    if (target.size() == 0 && target.position() == 0)
        target = std::move(out); // the same bytes, without holding them twice
    else
        target.write(out.data(), out.size());
}

void TGIFImage::SaveToStream(MemoryStream& stream)
{
    WriteGifStream(stream, false);
}

void TGIFImage::WriteData(MemoryStream& stream)
{
    WriteGifStream(stream, true);
}

void TGIFImage::SaveToFile(const std::string& fileName)
{
    // A link is written through, and an existing file the user may not write is refused
    // as it would be when written in place; a picture that cannot be built leaves no
    // trace (the temporary file goes with `file`).
    savefile::SafeFile file(fileName);
    if (!file.open())
        throw EFCreateError(errors::cannotCreateFile(fileName));
    MemoryStream built(WorkMemory);
    SaveToStream(built);
    if (!file.write(built.data(), built.size()) || !file.commit()) {
        if (file.failedStep() == savefile::SaveStep::Publish)
            throw EFCreateError(errors::cannotCreateFile(fileName));
        throw EWriteError(withName(messages::WriteFailed, fileName));
    }
}

} // namespace vizode::gif
