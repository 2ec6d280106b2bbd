import type { ComponentProps } from 'react';
import { KeyFileFields } from './KeyFileFields';

export function KeyFileImportSection({
  certType,
  ...fields
}: { certType: 'author' | 'distributor' } & ComponentProps<typeof KeyFileFields>) {
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-col gap-1">
        <span className="text-[13px] font-bold text-[#DFE1E5]">{`Import ${certType} certificate file`}</span>
        <span className="text-[12px] text-[#989AA0]">
          {`Select a certificate file and enter the password existing ${certType} key details.`}
        </span>
      </div>
      <KeyFileFields {...fields} />
    </div>
  );
}
