// A minimal 24-bit BMP reader and RGB PNG writer, enough to turn the artwork
// generator's mode-button bitmaps into Stream Deck button pictures without
// any image library.

import { deflateSync } from 'node:zlib'

/** Reads an uncompressed 24- or 32-bit BMP: { width, height, rgb } (rows top to bottom). */
export function readBmp(buf) {
	if (buf.toString('latin1', 0, 2) !== 'BM') throw new Error('not a BMP file')
	const offset = buf.readUInt32LE(10)
	const width = buf.readInt32LE(18)
	const rawHeight = buf.readInt32LE(22)
	const bpp = buf.readUInt16LE(28)
	const compression = buf.readUInt32LE(30)
	if ((bpp !== 24 && bpp !== 32) || (compression !== 0 && compression !== 3))
		throw new Error(`unsupported BMP: ${bpp} bits, compression ${compression}`)
	const height = Math.abs(rawHeight)
	const stride = Math.ceil((width * bpp) / 32) * 4
	const rgb = Buffer.alloc(width * height * 3)
	for (let y = 0; y < height; y++) {
		const row = offset + stride * (rawHeight > 0 ? height - 1 - y : y)
		for (let x = 0; x < width; x++) {
			const p = row + x * (bpp / 8)
			const q = (y * width + x) * 3
			rgb[q] = buf[p + 2]
			rgb[q + 1] = buf[p + 1]
			rgb[q + 2] = buf[p]
		}
	}
	return { width, height, rgb }
}

/**
 * Scales `img` to fit a box of boxW × boxH (aspect kept, area-averaged) and
 * places it on a canvas of canvasW × canvasH filled with `background`, centred
 * horizontally, its top at `top`.
 */
export function fitInto(img, canvasW, canvasH, boxW, boxH, top, background = [0, 0, 0]) {
	const scale = Math.min(boxW / img.width, boxH / img.height)
	const w = Math.max(1, Math.round(img.width * scale))
	const h = Math.max(1, Math.round(img.height * scale))
	const left = Math.floor((canvasW - w) / 2)
	const out = Buffer.alloc(canvasW * canvasH * 3)
	for (let i = 0; i < canvasW * canvasH; i++) out.set(background, i * 3)
	for (let y = 0; y < h; y++) {
		const y0 = (y * img.height) / h
		const y1 = ((y + 1) * img.height) / h
		for (let x = 0; x < w; x++) {
			const x0 = (x * img.width) / w
			const x1 = ((x + 1) * img.width) / w
			const sum = [0, 0, 0]
			let area = 0
			for (let sy = Math.floor(y0); sy < Math.ceil(y1); sy++) {
				const fy = Math.min(sy + 1, y1) - Math.max(sy, y0)
				for (let sx = Math.floor(x0); sx < Math.ceil(x1); sx++) {
					const f = fy * (Math.min(sx + 1, x1) - Math.max(sx, x0))
					const p = (sy * img.width + sx) * 3
					for (let c = 0; c < 3; c++) sum[c] += img.rgb[p + c] * f
					area += f
				}
			}
			const q = ((top + y) * canvasW + left + x) * 3
			for (let c = 0; c < 3; c++) out[q + c] = Math.round(sum[c] / area)
		}
	}
	return { width: canvasW, height: canvasH, rgb: out }
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
	let c = n
	for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
	return c >>> 0
})

function crc32(buf) {
	let c = 0xffffffff
	for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8)
	return (c ^ 0xffffffff) >>> 0
}

function chunk(type, data) {
	const length = Buffer.alloc(4)
	length.writeUInt32BE(data.length)
	const body = Buffer.concat([Buffer.from(type, 'latin1'), data])
	const crc = Buffer.alloc(4)
	crc.writeUInt32BE(crc32(body))
	return Buffer.concat([length, body, crc])
}

/** An 8-bit RGB PNG of `img`. */
export function writePng(img) {
	const header = Buffer.alloc(13)
	header.writeUInt32BE(img.width, 0)
	header.writeUInt32BE(img.height, 4)
	header[8] = 8 // bit depth
	header[9] = 2 // colour type RGB
	const raw = Buffer.alloc((img.width * 3 + 1) * img.height)
	for (let y = 0; y < img.height; y++) {
		raw[y * (img.width * 3 + 1)] = 0 // no filter
		img.rgb.copy(raw, y * (img.width * 3 + 1) + 1, y * img.width * 3, (y + 1) * img.width * 3)
	}
	return Buffer.concat([
		Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
		chunk('IHDR', header),
		chunk('IDAT', deflateSync(raw, { level: 9 })),
		chunk('IEND', Buffer.alloc(0)),
	])
}
