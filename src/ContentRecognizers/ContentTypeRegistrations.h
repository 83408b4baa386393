#pragma once

namespace ContentRecognition {

class ContentTypeRegister;

// The program's register: one registration per row of the content-type table
// that has its recognizer class, in the table's order. Created, filled and
// listed (listAll) on the first call; deleted at program exit. Thread-safe.
ContentTypeRegister& defaultContentTypeRegister();

}  // namespace ContentRecognition
