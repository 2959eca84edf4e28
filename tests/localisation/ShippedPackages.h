// The language packages a part of the plug-in ships: one folder a language
// below its source folder, installed into LANGUAGE_PACKAGES_DIR.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "localisation/LanguageController.h"

namespace dizo::test {

// Visits each installed package whose source lies below sourceDir, once it
// parses and has a root element: visit(installed path, root). Returns how many
// packages there are.
template <class Visit>
int ForEachShippedPackage(const std::string& sourceDir, Visit visit) {
  int packages = 0;
  for (const char* language : {"CHS", "CHT", "ENG"})
    for (const auto& source : std::filesystem::directory_iterator(sourceDir + language)) {
      const std::filesystem::path shipped =
          std::filesystem::path(LANGUAGE_PACKAGES_DIR) / language / source.path().filename();
      SCOPED_TRACE(shipped.string());
      ++packages;
      IXMLDOMDocumentPtr doc = LangLoadXMLFile(shipped.string());
      const bool parsed = doc->parseError()->errorCode() == 0;
      EXPECT_TRUE(parsed) << doc->parseError()->reason();
      IXMLDOMNodePtr root = parsed ? doc->documentElement() : nullptr;
      EXPECT_NE(root, nullptr);
      if (root != nullptr) visit(shipped, root);
    }
  return packages;
}

}  // namespace dizo::test
