#include "updater/update_script.h"

namespace lumen::updater {

namespace {

// Everything after the variables. The program gets a minute to exit; one still running then is
// left as it is, since replacing files under it could leave a mix of two releases. Only an
// archive that holds the program (at its top, or in one folder there) is copied over the
// program folder; the program is started again in every case.
constexpr std::string_view kScriptBody = R"(
waited=0
while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 60 ]; do
    sleep 1
    waited=$((waited + 1))
done

restart=no
if ! kill -0 "$pid" 2>/dev/null; then
    rm -rf -- "$unpack"
    if mkdir -p -- "$unpack"; then
        case $kind in
            zip) unzip -q -o "$archive" -d "$unpack" ;;
            *) tar -x -f "$archive" -C "$unpack" ;;
        esac
        unpacked=$?
    else
        unpacked=1
    fi
    if [ "$unpacked" -eq 0 ]; then
        source=$unpack
        if [ ! -f "$source/$exe" ]; then
            for entry in "$unpack"/*; do
                if [ -f "$entry/$exe" ]; then source=$entry; break; fi
            done
        fi
        if [ -f "$source/$exe" ]; then cp -R -f -- "$source"/. "$appdir"/; fi
    fi
    rm -rf -- "$unpack"
    restart=yes
fi
rm -f -- "$archive"
if [ -n "$archive_folder" ]; then rmdir -- "$archive_folder" 2>/dev/null; fi
if [ "$restart" = yes ]; then
    cd -- "$appdir" && nohup "$appdir/$exe" >/dev/null 2>&1 &
fi
rm -f -- "$script"
)";

}  // namespace

std::string QuoteForShell(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return quoted;
}

std::string BuildUpdateScript(const ScriptPlan& plan) {
    auto assign = [](const char* name, std::string_view value) {
        return std::string(name) + "=" + QuoteForShell(value) + "\n";
    };
    std::string script = "#!/bin/sh\n";
    script += "# Installs a downloaded Lumenplayer release over this copy, then starts it again.\n";
    script += "echo 'Updating Lumenplayer...'\n";
    script += assign("archive", plan.archive.native());
    script += assign("archive_folder", plan.archive_folder.native());
    script += assign("kind", plan.kind == ArchiveKind::kZip ? "zip" : "tar");
    script += assign("unpack", plan.unpack_folder.native());
    script += assign("appdir", plan.program_folder.native());
    script += assign("exe", plan.executable_name);
    script += assign("script", plan.script.native());
    script += "pid=" + std::to_string(plan.program_pid) + "\n";
    script += kScriptBody;
    return script;
}

}  // namespace lumen::updater
