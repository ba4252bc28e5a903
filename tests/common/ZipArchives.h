#pragma once

// Zip archives made in the tests: well-formed packs, and archives with the
// faults an unpacker must refuse (paths that leave the folder, symbolic links,
// sizes over a cap), which no ordinary zip tool writes on purpose.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace vxmtest
{
struct ZipItem
{
    std::string name;
    std::string data;

    /** The Unix file mode stored with the entry; 0120777 makes a symbolic link. */
    std::uint32_t unixMode = 0100644;

    /** The uncompressed size written in the headers; negative: the real one. */
    std::int64_t declaredSize = -1;

    /** Headers that do not tell the truth about the data: a checksum off by
        one, general-purpose flags (1: encrypted), a compression method. */
    bool wrongCrc = false;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
};

/** How the archive's end record describes the directory. */
struct ZipEnd
{
    /** The entry count written in the end record; negative: the real one
        (which wraps at 65,536 in the 16-bit field, as careless writers do). */
    std::int64_t declaredCount = -1;

    /** Add ZIP64 end records and mark the classic one as "see ZIP64". */
    bool zip64 = false;
};

inline std::uint32_t crc32Of (const std::string& data)
{
    std::uint32_t crc = 0xffffffffu;

    for (const auto byte : data)
    {
        crc ^= (std::uint8_t) byte;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

inline void put16 (std::string& s, std::uint32_t v)
{
    s += (char) (v & 0xff);
    s += (char) ((v >> 8) & 0xff);
}

inline void put32 (std::string& s, std::uint32_t v)
{
    put16 (s, v & 0xffff);
    put16 (s, v >> 16);
}

/** A zip archive of stored (uncompressed) entries, byte for byte as asked. */
inline std::string makeZip (const std::vector<ZipItem>& items, const ZipEnd& end = {})
{
    std::string out, directory;

    for (const auto& item : items)
    {
        const auto offset = (std::uint32_t) out.size();
        const auto crc = crc32Of (item.data) + (item.wrongCrc ? 1u : 0u);
        const auto size = (std::uint32_t) (item.declaredSize >= 0 ? item.declaredSize : (std::int64_t) item.data.size());

        put32 (out, 0x04034b50);
        put16 (out, 10);           // version needed
        put16 (out, item.flags);
        put16 (out, item.method);
        put16 (out, 0); put16 (out, 0x21); // time, date (1980-01-01)
        put32 (out, crc);
        put32 (out, (std::uint32_t) item.data.size());
        put32 (out, size);
        put16 (out, (std::uint32_t) item.name.size());
        put16 (out, 0);
        out += item.name;
        out += item.data;

        put32 (directory, 0x02014b50);
        put16 (directory, (3u << 8) | 20u); // made on Unix
        put16 (directory, 10);
        put16 (directory, item.flags);
        put16 (directory, item.method);
        put16 (directory, 0); put16 (directory, 0x21);
        put32 (directory, crc);
        put32 (directory, (std::uint32_t) item.data.size());
        put32 (directory, size);
        put16 (directory, (std::uint32_t) item.name.size());
        put16 (directory, 0);      // extra
        put16 (directory, 0);      // comment
        put16 (directory, 0);      // disk
        put16 (directory, 0);      // internal attributes
        put32 (directory, item.unixMode << 16);
        put32 (directory, offset);
        directory += item.name;
    }

    const auto directoryOffset = (std::uint32_t) out.size();
    const auto count = (std::uint32_t) (end.declaredCount >= 0 ? end.declaredCount : (std::int64_t) items.size());
    out += directory;

    if (end.zip64)
    {
        const auto recordOffset = (std::uint32_t) out.size();
        put32 (out, 0x06064b50);
        put32 (out, 44); put32 (out, 0);      // record size
        put16 (out, 45); put16 (out, 45);     // versions
        put32 (out, 0); put32 (out, 0);       // disks
        put32 (out, count); put32 (out, 0);   // entries on this disk
        put32 (out, count); put32 (out, 0);   // entries
        put32 (out, (std::uint32_t) directory.size()); put32 (out, 0);
        put32 (out, directoryOffset); put32 (out, 0);

        put32 (out, 0x07064b50);
        put32 (out, 0);
        put32 (out, recordOffset); put32 (out, 0);
        put32 (out, 1);
    }

    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, end.zip64 ? 0xffff : count);
    put16 (out, end.zip64 ? 0xffff : count);
    put32 (out, end.zip64 ? 0xffffffff : (std::uint32_t) directory.size());
    put32 (out, end.zip64 ? 0xffffffff : directoryOffset);
    put16 (out, 0);
    return out;
}

/** A pack whose entries overlap: a version file, then `entries` samples
    that all point at one deflated run of `bytesEach` zero bytes. Small to
    download, it would unpack to entries times bytesEach. */
inline std::string makeOverlappingZip (int entries, int bytesEach)
{
    const std::string zeros ((size_t) bytesEach, '\0');
    juce::MemoryOutputStream deflatedStream;
    {
        juce::GZIPCompressorOutputStream deflater (deflatedStream, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        deflater.write (zeros.data(), zeros.size());
    }
    const std::string deflated ((const char*) deflatedStream.getData(), deflatedStream.getDataSize());
    const auto crc = crc32Of (zeros);

    std::string out, directory;
    // From "version needed" to the name's length, the two headers agree.
    const auto common = [] (std::string& s, const std::string& name, std::uint16_t method, std::uint32_t entryCrc,
                            const std::string& data, std::uint32_t size)
    {
        put16 (s, 20);
        put16 (s, 0);
        put16 (s, method);
        put16 (s, 0); put16 (s, 0x21);
        put32 (s, entryCrc);
        put32 (s, (std::uint32_t) data.size());
        put32 (s, size);
        put16 (s, (std::uint32_t) name.size());
    };
    const auto entry = [&] (const std::string& name, std::uint16_t method, std::uint32_t entryCrc, const std::string& data,
                            std::uint32_t size, std::uint32_t offset)
    {
        put32 (directory, 0x02014b50);
        put16 (directory, (3u << 8) | 20u);
        common (directory, name, method, entryCrc, data, size);
        put16 (directory, 0); put16 (directory, 0); put16 (directory, 0); put16 (directory, 0);
        put32 (directory, 0100644u << 16);
        put32 (directory, offset);
        directory += name;
    };
    const auto local = [&] (const std::string& name, std::uint16_t method, std::uint32_t entryCrc, const std::string& data,
                            std::uint32_t size)
    {
        const auto offset = (std::uint32_t) out.size();
        put32 (out, 0x04034b50);
        common (out, name, method, entryCrc, data, size);
        put16 (out, 0);
        out += name;
        out += data;
        return offset;
    };

    const std::string version = "9\n";
    const auto versionOffset = local (".contentVersion", 0, crc32Of (version), version, (std::uint32_t) version.size());
    const std::string sharedName = "Samples/Zeros.wav";
    const auto sharedOffset = local (sharedName, 8, crc, deflated, (std::uint32_t) bytesEach);

    entry (".contentVersion", 0, crc32Of (version), version, (std::uint32_t) version.size(), versionOffset);
    for (int i = 0; i < entries; ++i)
        entry (i == 0 ? sharedName : "Samples/Zeros " + std::to_string (i) + ".wav", 8, crc, deflated,
               (std::uint32_t) bytesEach, sharedOffset);

    const auto directoryOffset = (std::uint32_t) out.size();
    out += directory;
    put32 (out, 0x06054b50);
    put16 (out, 0); put16 (out, 0);
    put16 (out, (std::uint32_t) entries + 1); put16 (out, (std::uint32_t) entries + 1);
    put32 (out, (std::uint32_t) directory.size());
    put32 (out, directoryOffset);
    put16 (out, 0);
    return out;
}

/** A deflated archive made with JUCE's own zip writer, for large packs that
    download quickly but take a while to unpack. */
inline std::string makeDeflatedZip (const std::vector<ZipItem>& items)
{
    juce::ZipFile::Builder builder;

    for (const auto& item : items)
        builder.addEntry (new juce::MemoryInputStream (item.data.data(), item.data.size(), true), 9,
                          item.name, juce::Time::getCurrentTime());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return std::string ((const char*) out.getData(), out.getDataSize());
}

/** A small well-formed pack: a version file and samples below "Samples". */
inline std::vector<ZipItem> packOfVersion (int version)
{
    return { { ".contentVersion", std::to_string (version) + "\n" },
             { "Samples/Silence.wav", "RIFF-silence" },
             { "Samples/Kick.wav", "RIFF-kick" },
             { "Presets/Drums/Kit.xml", "<vexmore/>" } };
}

/** Every file below the folder with its bytes, for checking that nothing changed. */
inline std::map<juce::String, juce::MemoryBlock> folderContents (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        juce::MemoryBlock bytes;

        if (file.existsAsFile())
            file.loadFileAsData (bytes);
        else
            bytes.append ("<folder>", 8);

        contents[file.getRelativePathFrom (folder)] = std::move (bytes); // a copy of an empty block hands memcpy a null pointer
    }

    return contents;
}

/** Makes the folder hold exactly what folderContents read from one. */
inline void restoreFolder (const juce::File& folder, const std::map<juce::String, juce::MemoryBlock>& contents)
{
    folder.deleteRecursively();
    folder.createDirectory();

    for (const auto& [path, bytes] : contents)
    {
        const auto file = folder.getChildFile (path);

        if (bytes == juce::MemoryBlock ("<folder>", 8))
            file.createDirectory();
        else if (file.getParentDirectory().createDirectory().wasOk())
            file.replaceWithData (bytes.getData(), bytes.getSize());
    }
}

} // namespace vxmtest
