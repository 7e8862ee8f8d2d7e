#pragma once
// Hooks through which the data-stream generators and the generated VCD file
// take part in a compile. The compiler keeps the stream records and calls
// these at the points where their work belongs; without an extension the
// streams' slots stay empty and no VCD file is written.
namespace nelvo {

class ImportXml;

class CompilerExtension {
 public:
  virtual ~CompilerExtension() = default;
  // A start element after the record flags and channel enables are set:
  // open sample files, set the run state.
  virtual void StartStream(ImportXml& compiler, unsigned stream) {
    (void)compiler;
    (void)stream;
  }
  // A stop element, after the channels are disabled.
  virtual void StopStream(ImportXml& compiler, unsigned stream) {
    (void)compiler;
    (void)stream;
  }
  // Places the bits of all running streams into the current frame.
  virtual void FillStreams(ImportXml& compiler) { (void)compiler; }
  // End of the compile.
  virtual void CloseSampleFiles(ImportXml& compiler) { (void)compiler; }
  // Generated VCD file: created at the end of INIT when VCD output is on.
  virtual void VcdCreate(ImportXml& compiler) { (void)compiler; }
  virtual void VcdFrame(ImportXml& compiler) { (void)compiler; }
  virtual void VcdBusReset(ImportXml& compiler) { (void)compiler; }
  virtual void VcdClose(ImportXml& compiler) { (void)compiler; }
};

}  // namespace nelvo
