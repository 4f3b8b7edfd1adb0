/*
 * Registers the player as the user's default application for a fixed table of extensions and MIME
 * types. MimeAppsList holds mimeapps.list as raw lines and finds the defaults section's body. It
 * reads, replaces, inserts or erases single key lines there, so the rest of the file is kept.
 * Register and Unregister each load the list once, change only entries whose state differs and
 * save only when something changed. Registering also writes the desktop file before saving, and
 * IsFileTypeRegistered reloads the file on every call.
 */
#include "platform/file_types.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/ascii_text.h"
#include "platform/paths.h"

namespace lumen::platform {

namespace {

// Types the shared MIME database lacks (.mp1, .alac, .rmi, .cda, .umx) use the nearest type it
// has, or one of our own that resources/lumenplayer-mime.xml declares.
constexpr std::array<FileType, 49> kFileTypes = {{
    {".mp3", "MP3 Audio", "audio/mpeg"},
    {".mp2", "MP2 Audio", "audio/mp2"},
    {".mp1", "MP1 Audio", "audio/x-mp1"},
    {".wav", "WAV Audio", "audio/x-wav"},
    {".ogg", "OGG Audio", "audio/ogg"},
    {".oga", "OGA Audio", "audio/ogg"},
    {".aiff", "AIFF Audio", "audio/x-aiff"},
    {".aif", "AIF Audio", "audio/x-aiff"},
    {".flac", "FLAC Audio", "audio/flac"},
    {".aac", "AAC Audio", "audio/aac"},
    {".m4a", "M4A Audio", "audio/mp4"},
    {".m4b", "M4B Audiobook", "audio/x-m4b"},
    {".m4r", "M4R Ringtone", "audio/x-m4r"},
    {".mp4", "MP4 Audio", "video/mp4"},
    {".wma", "WMA Audio", "audio/x-ms-wma"},
    {".wmv", "WMV Video", "video/x-ms-wmv"},
    {".opus", "Opus Audio", "audio/x-opus+ogg"},
    {".wv", "WavPack Audio", "audio/x-wavpack"},
    {".ape", "APE Audio", "audio/x-ape"},
    {".alac", "ALAC Audio", "audio/x-alac"},
    {".mid", "MIDI Audio", "audio/midi"},
    {".midi", "MIDI Audio", "audio/midi"},
    {".rmi", "RMI MIDI Audio", "audio/x-rmi"},
    {".kar", "Karaoke MIDI", "audio/midi"},
    {".dff", "DSD Audio", "audio/x-dff"},
    {".dsf", "DSD Audio", "audio/x-dsf"},
    {".cda", "CD Audio", "application/x-cda"},
    {".mod", "MOD Audio", "audio/x-mod"},
    {".s3m", "S3M Audio", "audio/x-s3m"},
    {".xm", "XM Audio", "audio/x-xm"},
    {".it", "IT Audio", "audio/x-it"},
    {".mtm", "MTM Audio", "audio/x-mod"},
    {".umx", "UMX Audio", "audio/x-umx"},
    {".m3u", "M3U Playlist", "audio/x-mpegurl"},
    {".m3u8", "M3U8 Playlist", "application/vnd.apple.mpegurl"},
    {".pls", "PLS Playlist", "audio/x-scpls"},
    {".mkv", "MKV Video", "video/x-matroska"},
    {".avi", "AVI Video", "video/x-msvideo"},
    {".mov", "QuickTime Video", "video/quicktime"},
    {".webm", "WebM Video", "video/webm"},
    {".flv", "FLV Video", "video/x-flv"},
    {".ts", "Transport Stream", "video/mp2t"},
    {".m2ts", "M2TS Video", "video/mp2t"},
    {".vob", "VOB Video", "video/mpeg"},
    {".ogv", "OGG Video", "video/ogg"},
    {".3gp", "3GP Video", "video/3gpp"},
    {".mpg", "MPEG Video", "video/mpeg"},
    {".mpeg", "MPEG Video", "video/mpeg"},
    {".m4v", "M4V Video", "video/mp4"},
}};

constexpr std::string_view kDefaultsSection = "[Default Applications]";

std::string Trim(std::string_view text) {
    return std::string(TrimAscii(text, " \t\r"));
}

// mimeapps.list as lines, edited in place so other sections and comments survive.
struct MimeAppsList {
    std::vector<std::string> lines;

    static MimeAppsList Load() {
        MimeAppsList list;
        std::ifstream in(MimeAppsListPath());
        // A missing or unreadable file gives an empty list, which Defaults treats as having no
        // section.
        for (std::string line; std::getline(in, line);) list.lines.push_back(line);
        return list;
    }

    bool Save() const {
        std::error_code ec;
        const auto path = MimeAppsListPath();
        std::filesystem::create_directories(path.parent_path(), ec);
        // Writing to a sibling temporary file and renaming it over the target means a failed write
        // leaves the old mimeapps.list in place.
        const auto temporary = path.string() + ".lumen-tmp";
        {
            std::ofstream out(temporary, std::ios::trunc);
            for (const std::string& line : lines) out << line << '\n';
            // An output file that could not be opened also fails here, and the temporary file is
            // then not renamed.
            if (!out.flush()) return false;
        }
        std::filesystem::rename(temporary, path, ec);
        return !ec;
    }

    // Index range [begin, end) of the defaults section's body; begin == end == size when the
    // section is missing.
    std::pair<size_t, size_t> Defaults() const {
        size_t i = 0;
        while (i < lines.size() && Trim(lines[i]) != kDefaultsSection) ++i;
        if (i == lines.size()) return {i, i};
        size_t end = i + 1;
        while (end < lines.size() && !Trim(lines[end]).starts_with('[')) ++end;
        return {i + 1, end};
    }

    // Line index of `mime`'s key in the defaults section, or npos.
    size_t Find(std::string_view mime) const {
        auto [begin, end] = Defaults();
        for (size_t i = begin; i < end; ++i) {
            const size_t equals = lines[i].find('=');
            // Keys are compared exactly after trimming, so "audio/mpeg = x;" matches audio/mpeg
            // but a key differing in letter case does not.
            if (equals != std::string::npos && Trim(lines[i].substr(0, equals)) == mime) return i;
        }
        return std::string::npos;
    }

    // The first desktop file the defaults name for `mime` ("" when none).
    std::string DefaultFor(std::string_view mime) const {
        const size_t i = Find(mime);
        if (i == std::string::npos) return "";
        const std::string value = Trim(lines[i].substr(lines[i].find('=') + 1));
        // Keeps only the first entry, so "audio/mpeg = lumenplayer.desktop;other.desktop;" yields
        // "lumenplayer.desktop".
        return Trim(value.substr(0, value.find(';')));
    }

    void SetDefault(std::string_view mime, std::string_view desktop_file) {
        // The rewritten line names only our desktop file, so any other applications listed for the
        // type are dropped.
        const std::string line = std::string(mime) + "=" + std::string(desktop_file) + ";";
        const size_t i = Find(mime);
        if (i != std::string::npos) {
            lines[i] = line;
            return;
        }
        auto [begin, end] = Defaults();
        // When Defaults reports begin at the end of the lines, a new header and the line are
        // appended.
        if (begin == lines.size()) {
            lines.emplace_back(kDefaultsSection);
            lines.push_back(line);
            return;
        }
        // Inserting at the body's end puts the line after the existing defaults and before the
        // next section's header.
        lines.insert(lines.begin() + static_cast<long>(end), line);
    }

    void Remove(std::string_view mime) {
        const size_t i = Find(mime);
        // The whole key line goes, along with any other desktop files listed on it.
        if (i != std::string::npos) lines.erase(lines.begin() + static_cast<long>(i));
    }
};

const FileType* FindType(std::string_view extension) {
    for (const FileType& type : kFileTypes)
        if (extension == type.extension) return &type;
    return nullptr;
}

// Quotes an Exec argument the way desktop files require (freedesktop quoting rules).
std::string QuoteExec(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void WriteDesktopFile(const std::filesystem::path& executable) {
    const auto path = UserDesktopFilePath();
    std::error_code ec;
    // An existing desktop file is left untouched, even if it names another executable.
    if (std::filesystem::exists(path, ec)) return;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string mime_types;
    for (const FileType& type : kFileTypes)
        if (mime_types.find(std::string(type.mime_type) + ";") == std::string::npos)
            mime_types += std::string(type.mime_type) + ";";
    // The Exec line ends in %F, so the desktop can pass a list of local files to one started
    // process.
    std::ofstream out(path, std::ios::trunc);
    out << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumenplayer\n"
           "Comment=Lumenplayer Audio File\n"
           "Exec="
        << QuoteExec(executable.string())
        << " %F\n"
           "Icon=lumenplayer\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Player;\n"
           "MimeType="
        << mime_types << "\n";
}

}  // namespace

std::span<const FileType> FileTypes() {
    // The span views the static table, so it stays valid for the whole program.
    return kFileTypes;
}

std::filesystem::path MimeAppsListPath() {
    return ConfigHome() / "mimeapps.list";
}
std::filesystem::path UserDesktopFilePath() {
    return DataHome() / "applications" / kDesktopFileName;
}

bool IsFileTypeRegistered(std::string_view extension) {
    const FileType* type = FindType(extension);
    if (type == nullptr) return false;
    // Unknown extensions are never registered, and a known one counts as ours only when the first
    // default listed for its type is our desktop file.
    return MimeAppsList::Load().DefaultFor(type->mime_type) == kDesktopFileName;
}

void RegisterAllFileTypes(const std::filesystem::path& executable) {
    MimeAppsList list = MimeAppsList::Load();
    bool changed = false;
    for (const FileType& type : kFileTypes) {
        // Types already ours are skipped, so a second run changes nothing and writes nothing.
        if (list.DefaultFor(type.mime_type) == kDesktopFileName) continue;
        list.SetDefault(type.mime_type, kDesktopFileName);
        changed = true;
    }
    if (!changed) return;
    // The desktop file is written before the defaults that point to it are saved.
    WriteDesktopFile(executable);
    list.Save();
}

void UnregisterAllFileTypes() {
    MimeAppsList list = MimeAppsList::Load();
    bool changed = false;
    for (const FileType& type : kFileTypes) {
        // Only entries whose first default is ours are removed; others stay as they are.
        if (list.DefaultFor(type.mime_type) != kDesktopFileName) continue;
        list.Remove(type.mime_type);
        changed = true;
    }
    if (changed) list.Save();
}

}  // namespace lumen::platform
