#pragma once
// One generation at a time: the finalize run, the program's own remote
// commands, the finalized script window's send and the BRA page's build all
// use the generation models (the flat list, the XML lines, the BRA lists).
// Each claims this state first and does nothing while another holds it.
namespace plomar::generation {

// True when the caller now holds the state.
bool TryBeginGeneration();
void EndGeneration();
bool GenerationActive();

// Holds the state for a scope when it could be claimed.
class GenerationClaim {
 public:
  GenerationClaim() : held_(TryBeginGeneration()) {}
  ~GenerationClaim() {
    if (held_) EndGeneration();
  }
  GenerationClaim(const GenerationClaim&) = delete;
  GenerationClaim& operator=(const GenerationClaim&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

}  // namespace plomar::generation
