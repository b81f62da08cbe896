# Run by CPack between the install into its staging folder and the making of the .deb: what
# Debian asks for beyond a plain installation. zsh completions go where Debian's zsh looks;
# the licence is the copyright file's; the changelogs are gzipped, the package's own in
# Debian's format.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share)
set(doc ${root}/doc/zantrel)

file(GLOB zsh_files ${root}/zsh/site-functions/*)
file(MAKE_DIRECTORY ${root}/zsh/vendor-completions)
file(COPY ${zsh_files} DESTINATION ${root}/zsh/vendor-completions)
file(REMOVE_RECURSE ${root}/zsh/site-functions)
file(REMOVE ${doc}/LICENSE)

file(STRINGS ${doc}/version.txt full_version LIMIT_COUNT 1)
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog.Debian
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium

  * Zantrel Simulation ${full_version}, packaged by CPack.
    What changed is in /usr/share/doc/zantrel/changelog.gz.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
file(RENAME ${doc}/CHANGELOG.md ${doc}/changelog)
foreach(file changelog changelog.Debian)
  # -n: no name or time in the header, as Debian asks.
  execute_process(COMMAND gzip -9nf ${doc}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
