#!/usr/bin/env python3
"""Packages the extension as a .vsix (a zip: its manifest, its content types,
and the extension's files under extension/), from package.json and the
bundle in out/. Usage: make_vsix.py OUTPUT.vsix"""
import json
import os
import sys
import zipfile
from xml.sax.saxutils import escape

here = os.path.dirname(os.path.abspath(__file__))
package = json.load(open(os.path.join(here, "package.json")))
bundle = os.path.join(here, "out", "extension.js")
if not os.path.exists(bundle):
    sys.exit("make_vsix.py: out/extension.js is missing: run npm run bundle first")

manifest = f"""<?xml version="1.0" encoding="utf-8"?>
<PackageManifest Version="2.0.0" xmlns="http://schemas.microsoft.com/developer/vsx-schema/2011" xmlns:d="http://schemas.microsoft.com/developer/vsx-schema-design/2011">
  <Metadata>
    <Identity Language="en-US" Id="{escape(package["name"])}" Version="{escape(package["version"])}" Publisher="{escape(package["publisher"])}" />
    <DisplayName>{escape(package["displayName"])}</DisplayName>
    <Description xml:space="preserve">{escape(package["description"])}</Description>
    <Categories>{escape(",".join(package["categories"]))}</Categories>
    <GalleryFlags>Public</GalleryFlags>
    <Properties>
      <Property Id="Microsoft.VisualStudio.Code.Engine" Value="{escape(package["engines"]["vscode"])}" />
      <Property Id="Microsoft.VisualStudio.Code.ExtensionKind" Value="workspace" />
    </Properties>
  </Metadata>
  <Installation>
    <InstallationTarget Id="Microsoft.VisualStudio.Code" />
  </Installation>
  <Dependencies />
  <Assets>
    <Asset Type="Microsoft.VisualStudio.Code.Manifest" Path="extension/package.json" Addressable="true" />
    <Asset Type="Microsoft.VisualStudio.Services.Content.License" Path="extension/LICENSE.txt" Addressable="true" />
    <Asset Type="Microsoft.VisualStudio.Services.Content.Details" Path="extension/README.md" Addressable="true" />
  </Assets>
</PackageManifest>
"""
types = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension=".json" ContentType="application/json" />
  <Default Extension=".js" ContentType="application/javascript" />
  <Default Extension=".txt" ContentType="text/plain" />
  <Default Extension=".md" ContentType="text/markdown" />
  <Default Extension=".vsixmanifest" ContentType="text/xml" />
</Types>
"""
shipped = dict(package)
shipped.pop("devDependencies", None)
shipped.pop("scripts", None)
shipped.pop("dependencies", None)  # bundled into out/extension.js
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as vsix:
    vsix.writestr("extension.vsixmanifest", manifest)
    vsix.writestr("[Content_Types].xml", types)
    vsix.writestr("extension/package.json", json.dumps(shipped, indent=2) + "\n")
    vsix.write(bundle, "extension/out/extension.js")
    for name in ("language-configuration.json", "syntaxes/basic.tmLanguage.json", "README.md"):
        vsix.write(os.path.join(here, name), "extension/" + name)
    vsix.write(os.path.join(here, "..", "..", "LICENSE"), "extension/LICENSE.txt")
