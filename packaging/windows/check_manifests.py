#!/usr/bin/env python3
"""Checks the winget and scoop manifests the Windows build made against the
release zip: check_manifests.py ZIP MANIFEST_DIR. Each manifest has the
fields its package manager needs, names the zip's SHA-256 hash and the
version, and every command it makes is a program in the zip."""
import hashlib
import json
import os
import sys
import zipfile

import yaml

zip_path, manifest_dir = sys.argv[1], sys.argv[2]
problems = []


def need(manifest, fields, name):
    for field in fields:
        if manifest.get(field) in (None, "", []):
            problems.append(f"{name}: no {field}")


digest = hashlib.sha256(open(zip_path, "rb").read()).hexdigest()
entries = set(zipfile.ZipFile(zip_path).namelist())
programs = sorted(e for e in entries if e.endswith(".exe"))
if not programs:
    problems.append("the zip holds no program")

# winget: three files, one package and version.
winget = os.path.join(manifest_dir, "winget")
files = {}
for name in sorted(os.listdir(winget)):
    files[name] = yaml.safe_load(open(os.path.join(winget, name), encoding="utf-8"))
kinds = {m.get("ManifestType"): (name, m) for name, m in files.items()}
if set(kinds) != {"version", "installer", "defaultLocale"}:
    problems.append(f"winget: manifests {sorted(kinds)}, not version, installer and defaultLocale")
for name, m in files.items():
    need(m, ["PackageIdentifier", "PackageVersion", "ManifestType", "ManifestVersion"], name)
    if not name.startswith(str(m.get("PackageIdentifier"))):
        problems.append(f"{name}: not named after its PackageIdentifier")
if len({(m.get("PackageIdentifier"), str(m.get("PackageVersion"))) for m in files.values()}) != 1:
    problems.append("winget: the manifests name different packages or versions")
if "version" in kinds:
    need(kinds["version"][1], ["DefaultLocale"], kinds["version"][0])
if "defaultLocale" in kinds:
    name, m = kinds["defaultLocale"]
    need(m, ["PackageLocale", "Publisher", "PackageName", "License", "ShortDescription"], name)
if "installer" in kinds:
    name, m = kinds["installer"]
    need(m, ["InstallerType", "Installers"], name)
    for installer in m.get("Installers") or []:
        need(installer, ["Architecture", "InstallerUrl", "InstallerSha256"], name)
        if str(installer.get("InstallerSha256")).lower() != digest:
            problems.append(f"{name}: InstallerSha256 is not the zip's hash")
        if not str(installer.get("InstallerUrl")).endswith("/" + os.path.basename(zip_path)):
            problems.append(f"{name}: InstallerUrl does not name the zip")
    if m.get("InstallerType") == "zip":
        nested = [f["RelativeFilePath"].replace("\\", "/") for f in m.get("NestedInstallerFiles") or []]
        if m.get("NestedInstallerType") != "portable" or sorted(nested) != programs:
            problems.append(f"{name}: the portable commands are {sorted(nested)}, the zip's programs {programs}")
        for f in m.get("NestedInstallerFiles") or []:
            need(f, ["RelativeFilePath", "PortableCommandAlias"], name)

# scoop: one JSON file.
scoop = json.load(open(os.path.join(manifest_dir, "scoop", "lintora.json"), encoding="utf-8"))
need(scoop, ["version", "description", "homepage", "license", "bin"], "scoop")
if "version" in kinds and str(scoop.get("version")) != str(kinds["version"][1].get("PackageVersion")):
    problems.append("scoop: another version than winget's")
build = scoop.get("architecture", {}).get("64bit", scoop)
need(build, ["url", "hash", "extract_dir"], "scoop 64bit")
if build.get("hash") != digest:
    problems.append("scoop: hash is not the zip's")
bins = sorted(build.get("extract_dir", "") + "/" + b for b in scoop.get("bin", []))
if bins != programs:
    problems.append(f"scoop: bin is {bins}, the zip's programs {programs}")

for problem in problems:
    print("manifests:", problem)
if problems:
    sys.exit(1)
print(f"manifests: winget and scoop name the zip's hash and its {len(programs)} programs")
