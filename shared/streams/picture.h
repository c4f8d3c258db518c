#pragma once
// Pictures inside stored objects: the graphic keeps the bytes it was loaded from and writes
// them back unchanged; bitmaps, icons and JPEG pictures decode for display through Qt.
#include <QByteArray>
#include <QImage>
#include <functional>
#include <memory>

#include "metadata.h"
#include "types.h"

class TCanvas;

namespace streams {

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual QByteArray ClassName() const = 0;
    // The graphic's own data as the stream holds it after the class name.
    const QByteArray& Data() const { return data_; }
    virtual bool Empty() const { return data_.isEmpty(); }
    // Decoded for display; null for metafiles and for data that does not decode.
    virtual QImage Image() const;
    // The natural size in pixels (a metafile's at 96 pixels per inch).
    virtual int Width() const { return Image().width(); }
    virtual int Height() const { return Image().height(); }
    // Draws the graphic stretched into rc (nothing for an empty or undecodable graphic).
    virtual void Draw(TCanvas& canvas, const TRect& rc) const;
    std::unique_ptr<TGraphic> Clone() const;

    // Takes the graphic's data from the front of `bytes` and returns how much it used
    // ("Stream read error" when a size exceeds what is there).
    virtual qsizetype ReadData(QByteArrayView bytes) = 0;

    // The graphic class for a stored class name ("TBitmap", "TMetafile", "TIcon", "TJPEGImage").
    static std::unique_ptr<TGraphic> Create(QByteArrayView className);

protected:
    QImage decode(QByteArrayView file, const char* format) const;
    QByteArray data_;
    mutable QImage image_;
    mutable bool decoded_ = false;
};

// 4-byte size, then a BMP file image.
class TBitmap : public TGraphic {
public:
    QByteArray ClassName() const override { return "TBitmap"; }
    QImage Image() const override;
    qsizetype ReadData(QByteArrayView bytes) override;
    static std::unique_ptr<TBitmap> FromFile(const QByteArray& bmpFile);
};

// 4-byte size counting itself, then enhanced-metafile bits (or a placeable Windows metafile).
class TMetafile : public TGraphic {
public:
    QByteArray ClassName() const override { return "TMetafile"; }
    bool Empty() const override { return data_.size() <= 4; }
    bool Enhanced() const;  // the bits carry the enhanced-metafile header signature
    QByteArray Bits() const { return data_.mid(4); }
    void SetBits(const QByteArray& metafile);  // the metafile file's bytes
    int Width() const override;
    int Height() const override;
    void Draw(TCanvas& canvas, const TRect& rc) const override;
    qsizetype ReadData(QByteArrayView bytes) override;
    static std::unique_ptr<TMetafile> FromFile(const QByteArray& metafile);
};

// The icon file image, no size field: it runs to the end of the picture data.
class TIcon : public TGraphic {
public:
    QByteArray ClassName() const override { return "TIcon"; }
    QImage Image() const override;
    qsizetype ReadData(QByteArrayView bytes) override;
    static std::unique_ptr<TIcon> FromFile(const QByteArray& icoFile);
};

// 4-byte size, then the JPEG file bytes.
class TJPEGImage : public TGraphic {
public:
    QByteArray ClassName() const override { return "TJPEGImage"; }
    QImage Image() const override;
    qsizetype ReadData(QByteArrayView bytes) override;
    static std::unique_ptr<TJPEGImage> FromFile(const QByteArray& jpegFile);
};

// Largest decoded image, in megabytes, that a picture will allocate.
constexpr int kPictureAllocationLimitMB = 128;

// Holds one graphic or none; stored as its binary "Data" entry when it holds one.
class TPicture : public TPersistent {
    STREAMS_CLASS(TPicture, TPersistent)
public:
    TPicture() = default;
    TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    void Clear() { SetGraphic(nullptr); }
    // Loads a picture file by its extension (.bmp, .ico, .emf, .wmf, .jpg, .jpeg);
    // "Unknown picture file extension (.%s)" otherwise.
    void LoadFromFile(const QString& fileName);
    void Assign(const TPersistent& source) override;
    void DefineProperties(TFiler& filer) override;
    std::function<void()> OnChange;

    // The "Data" entry: class name as a short string, then the graphic's data.
    QByteArray SaveData() const;
    void LoadData(QByteArrayView bytes);

private:
    std::unique_ptr<TGraphic> graphic_;
};

}  // namespace streams
