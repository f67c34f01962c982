"""Helix's lines for lintora-lsp (editors/helix/languages.toml) as Helix reads them.

Helix is not packaged where the tests run, so this reads the file as Helix's
languages.toml loader does (Helix 23.10 and later): it must parse as TOML; a
[[language]] entry must have what Helix requires of one (name, scope,
file-types) and no key Helix does not know (it refuses the whole file for
one), with a comment token and a language-servers list naming a
[language-server.NAME] table whose command is the server's program; the
settings line left as a comment must parse too and name only settings the
server reads. Exits 0 when all hold, 1 with every fault, 77 (skipped) on a
Python without tomllib.

Usage: helix_languages.py LANGUAGES_TOML SERVER_PROGRAM
"""
import os
import sys

try:
    import tomllib
except ImportError:
    print("skipped: this Python has no tomllib (3.11 and later)")
    sys.exit(77)

# The keys of a [[language]] entry Helix knows; the first three it requires.
LANGUAGE_REQUIRED = {"name", "scope", "file-types"}
LANGUAGE_KNOWN = LANGUAGE_REQUIRED | {
    "language-id", "shebangs", "roots", "comment-token", "comment-tokens",
    "block-comment-tokens", "text-width", "soft-wrap", "auto-format", "formatter",
    "path-completion", "word-completion", "diagnostic-severity", "grammar",
    "injection-regex", "language-servers", "indent", "debugger", "auto-pairs",
    "rulers", "workspace-lsp-roots", "persistent-diagnostic-sources",
    "rainbow-brackets",
}
# The keys of a [language-server.NAME] table; `command` is required.
SERVER_KNOWN = {"command", "args", "environment", "config", "timeout", "required-root-patterns"}
# What lintora-lsp reads of its initializationOptions.
SERVER_SETTINGS = {"machine", "labels", "asTyped", "firstLine", "step", "inlayHints"}


def faults_of(text, server_program):
    """Every way the file falls short of what Helix and lintora-lsp need."""
    faults = []
    config = tomllib.loads(text)
    servers = config.get("language-server", {})
    languages = [entry for entry in config.get("language", []) if entry.get("name") == "basic"]
    if len(languages) != 1:
        return [f"{len(languages)} [[language]] entries named basic, wanted 1"]
    language = languages[0]
    for key in sorted(LANGUAGE_REQUIRED - language.keys()):
        faults.append(f"[[language]] has no {key}")
    for key in sorted(language.keys() - LANGUAGE_KNOWN):
        faults.append(f"[[language]] has {key}, which Helix does not know")
    if not str(language.get("scope", "")).startswith("source."):
        faults.append(f"scope {language.get('scope')!r} is not source.NAME")
    if "bas" not in language.get("file-types", []):
        faults.append(f"file-types {language.get('file-types')!r} lack bas")
    if "comment-token" not in language and "comment-tokens" not in language:
        faults.append("[[language]] has no comment token")
    names = language.get("language-servers", [])
    if not names:
        faults.append("[[language]] names no language-servers")
    for entry in names:
        name = entry if isinstance(entry, str) else entry.get("name")
        server = servers.get(name)
        if server is None:
            faults.append(f"language-servers names {name!r}, which has no [language-server.{name}]")
            continue
        for key in sorted(server.keys() - SERVER_KNOWN):
            faults.append(f"[language-server.{name}] has {key}, which Helix does not know")
        if server.get("command") != server_program:
            faults.append(f"[language-server.{name}] runs {server.get('command')!r}, not {server_program!r}")
        for key in sorted(server.get("config", {}).keys() - SERVER_SETTINGS):
            faults.append(f"[language-server.{name}] config sets {key}, which lintora-lsp does not read")
    return faults


def main():
    path, server_program = sys.argv[1], os.path.splitext(os.path.basename(sys.argv[2]))[0]
    with open(path, encoding="utf-8") as file:
        text = file.read()
    cases = [("as shipped", text)]
    # The settings line a user uncomments.
    lines = text.splitlines(keepends=True)
    settings = [n for n, line in enumerate(lines) if line.startswith("# config = ")]
    if not settings:
        print(f"{path}: no '# config = ' line of settings to uncomment")
        return 1
    for n in settings:
        uncommented = lines[:n] + [lines[n][2:]] + lines[n + 1:]
        cases.append((f"with line {n + 1} uncommented", "".join(uncommented)))
    failed = False
    for case, case_text in cases:
        try:
            faults = faults_of(case_text, server_program)
        except tomllib.TOMLDecodeError as error:
            faults = [f"not TOML: {error}"]
        for fault in faults:
            print(f"{path} ({case}): {fault}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
