# Run by CPack once the zip is made: the manifests that winget and scoop
# install the release from, in CPACK_LINTORA_MANIFEST_DIR, with the zip's
# SHA-256 hash and each program of the zip (CPACK_LINTORA_PROGRAMS) as a
# command. The zip's address is CPACK_LINTORA_RELEASE_URL/NAME.zip.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  get_filename_component(zip_name "${package}" NAME)
  get_filename_component(folder "${package}" NAME_WE)
  string(REGEX REPLACE "\\.zip$" "" folder "${zip_name}")
  file(SHA256 "${package}" hash)
  string(TOUPPER "${hash}" hash_upper)
  set(url "${CPACK_LINTORA_RELEASE_URL}/${zip_name}")
  set(version "${CPACK_PACKAGE_VERSION}")
  set(id "lintora.lintora")
  set(out "${CPACK_LINTORA_MANIFEST_DIR}")
  file(MAKE_DIRECTORY "${out}/winget" "${out}/scoop")
  set(schema "1.6.0")

  # winget: the version, the installer (the zip, its programs portable
  # commands) and the default locale, each a file of its own.
  file(WRITE "${out}/winget/${id}.yaml"
    "# yaml-language-server: $schema=https://aka.ms/winget-manifest.version.${schema}.schema.json\n"
    "PackageIdentifier: ${id}\nPackageVersion: \"${version}\"\nDefaultLocale: en-US\n"
    "ManifestType: version\nManifestVersion: ${schema}\n")
  set(nested "")
  set(bins "")
  foreach(program ${CPACK_LINTORA_PROGRAMS})
    string(APPEND nested "  - RelativeFilePath: ${folder}\\${program}.exe\n    PortableCommandAlias: ${program}\n")
    if(bins)
      string(APPEND bins ",\n")
    endif()
    string(APPEND bins "    \"${program}.exe\"")
  endforeach()
  file(WRITE "${out}/winget/${id}.installer.yaml"
    "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.${schema}.schema.json\n"
    "PackageIdentifier: ${id}\nPackageVersion: \"${version}\"\n"
    "InstallerType: zip\nNestedInstallerType: portable\nNestedInstallerFiles:\n${nested}"
    "Installers:\n  - Architecture: x64\n    InstallerUrl: ${url}\n    InstallerSha256: ${hash_upper}\n"
    "ManifestType: installer\nManifestVersion: ${schema}\n")
  file(WRITE "${out}/winget/${id}.locale.en-US.yaml"
    "# yaml-language-server: $schema=https://aka.ms/winget-manifest.defaultLocale.${schema}.schema.json\n"
    "PackageIdentifier: ${id}\nPackageVersion: \"${version}\"\nPackageLocale: en-US\n"
    "Publisher: ${CPACK_PACKAGE_VENDOR}\nPackageName: lintora\nPackageUrl: ${CPACK_LINTORA_HOMEPAGE}\n"
    "License: MIT\nShortDescription: ${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n"
    "Tags:\n  - basic\n  - vz200\n  - laser310\n  - colour-genie\n"
    "ManifestType: defaultLocale\nManifestVersion: ${schema}\n")

  # scoop: one JSON file.
  file(WRITE "${out}/scoop/lintora.json"
    "{\n  \"version\": \"${version}\",\n  \"description\": \"${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\",\n"
    "  \"homepage\": \"${CPACK_LINTORA_HOMEPAGE}\",\n  \"license\": \"MIT\",\n"
    "  \"architecture\": {\n    \"64bit\": {\n      \"url\": \"${url}\",\n      \"hash\": \"${hash}\",\n"
    "      \"extract_dir\": \"${folder}\"\n    }\n  },\n  \"bin\": [\n${bins}\n  ]\n}\n")
  message(STATUS "winget and scoop manifests of ${zip_name}: ${out}")
endforeach()
