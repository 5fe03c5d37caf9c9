#pragma once
// The settings a capture reads, at the moment it needs them. The settings
// window implements this; its controls stay the only copy of the settings.
#include <string>

namespace kadrix {

class CaptureSettings {
public:
    virtual bool GetSaveInFile() const = 0;
    virtual std::wstring GetSavePath() const = 0;
    virtual int GetFormatSaveInFile() const = 0;
    virtual bool GetShowLine() const = 0;
    virtual bool GetShowSize() const = 0;
    virtual bool GetFormHint() const = 0;
    virtual bool GetUploadOnServer() const = 0;
    // The upload service as Settings.ini names it now ([Upload] Host); empty
    // when none is set. The program never writes that key.
    virtual std::wstring GetUploadHost() const = 0;
    // The upload key ([Upload] Key); empty when none is set.
    virtual std::wstring GetUploadKey() const = 0;

protected:
    ~CaptureSettings() = default;
};

}  // namespace kadrix
