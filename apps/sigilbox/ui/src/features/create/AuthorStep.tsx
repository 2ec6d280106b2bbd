import { Checkbox } from '@base-ui/react/checkbox';
import { useStore } from '@nanostores/react';
import { useState } from 'react';
import { CertificateKind } from '../../lib/types';
import { AndroidKeyStoreOption } from './AndroidKeyStoreOption';
import {
  authorFieldsLockedStore,
  authorKeyFileErrorStore,
  authorKeyFileStore,
  authorKeyPasswordStore,
  authorNameErrorStore,
  authorNameStore,
  authorPasswordConfirmErrorStore,
  authorPasswordConfirmStore,
  authorPasswordErrorStore,
  authorPasswordStore,
  certificateKindStore,
  cityStore,
  countryStore,
  departmentStore,
  distributorPasswordConfirmStore,
  distributorPasswordStore,
  organizationStore,
  profileNameStore,
  sameDistributorPasswordStore,
  stateStore,
} from './createCertificateStore';
import { FormTextField } from './form/FormTextField';
import { KeyFileImportSection } from './form/KeyFileImportSection';
import { KeySourceTabs } from './form/KeySourceTabs';
import { FieldRow } from './form/FieldRow';
import { TickBox } from './form/TickBox';
import { fieldErrorLines } from './validators';

const DETAILS = [
  { label: 'Country', placeholder: 'Enter country code (e.g., US)', store: countryStore },
  { label: 'State', placeholder: 'e.g., California, Seoul', store: stateStore },
  { label: 'City', placeholder: 'e.g., San Francisco, Seoul', store: cityStore },
  { label: 'Organization', placeholder: 'e.g., Brevane Electronics', store: organizationStore },
  { label: 'Department', placeholder: 'e.g., Engineering, R&D', store: departmentStore },
] as const;

function DetailField({ label, placeholder, store, locked }: (typeof DETAILS)[number] & { locked: boolean }) {
  const value = useStore(store);
  return (
    <FieldRow label={label} required={false}>
      <FormTextField
        label={label}
        placeholder={placeholder}
        value={value}
        disabled={locked}
        viewDisabled={locked}
        onInputChange={(t) => store.set(t)}
      />
    </FieldRow>
  );
}

function SameDistributorPassword() {
  const [ticked, setTicked] = useState(false);
  return (
    <label className="flex items-center gap-2 text-[12px] text-[#989AA0]">
      <Checkbox.Root
        checked={ticked}
        className="inline-flex shrink-0 border-0 bg-transparent p-0"
        onCheckedChange={(c) => {
          setTicked(c);
          if (c) {
            sameDistributorPasswordStore.set(true);
            distributorPasswordStore.set(authorPasswordStore.get());
            distributorPasswordConfirmStore.set(authorPasswordConfirmStore.get());
          } else {
            sameDistributorPasswordStore.set(false);
            if (authorPasswordStore.get() === distributorPasswordStore.get()) {
              distributorPasswordStore.set(undefined);
              distributorPasswordConfirmStore.set(undefined);
            }
          }
        }}
      >
        <TickBox checked={ticked} />
      </Checkbox.Root>
      Apply the same password for the distributor cerificate
    </label>
  );
}

function NewAuthorKeyForm() {
  const kind = useStore(certificateKindStore);
  const locked = useStore(authorFieldsLockedStore);
  const profileName = useStore(profileNameStore);
  const name = useStore(authorNameStore);
  const nameError = useStore(authorNameErrorStore);
  const password = useStore(authorPasswordStore);
  const passwordError = useStore(authorPasswordErrorStore);
  const confirm = useStore(authorPasswordConfirmStore);
  const confirmError = useStore(authorPasswordConfirmErrorStore);
  const [moreOpen, setMoreOpen] = useState(false);

  return (
    <div className="flex flex-col gap-3">
      <span className="text-[13px] font-bold text-[#DFE1E5]">Author details</span>
      <div className="grid grid-cols-[95px_1fr] items-start gap-x-2 gap-y-3">
        <FieldRow label="Author name">
          <FormTextField
            label="Author name"
            placeholder="Enter an author name"
            value={name}
            errorType={nameError}
            {...fieldErrorLines('authorName')}
            disabled={locked}
            viewDisabled={locked}
            onInputChange={(t) => authorNameStore.set(t)}
          />
        </FieldRow>
        <FieldRow label="Key filename">
          <FormTextField label="Key filename" placeholder={`${profileName ?? ''}_auth.p12 (auto-generated)`} value={undefined} disabled viewDisabled />
        </FieldRow>
        <FieldRow label="Password">
          <FormTextField
            label="Password"
            placeholder="Enter password (8+ chars, include A-Z, a-z, 0-9)"
            pw
            value={password}
            errorType={passwordError}
            {...fieldErrorLines('password')}
            disabled={locked}
            viewDisabled={locked}
            onInputChange={(t) => authorPasswordStore.set(t)}
          />
        </FieldRow>
        <FieldRow label="Confirm PW">
          <FormTextField
            label="Confirm PW"
            placeholder="Re-enter password to confirm"
            pw
            value={confirm}
            errorType={confirmError}
            {...fieldErrorLines('confirmation')}
            disabled={locked}
            viewDisabled={locked}
            onInputChange={(t) => authorPasswordConfirmStore.set(t)}
          />
        </FieldRow>
        {kind === CertificateKind.Brevane && (
          <>
            <span />
            <SameDistributorPassword />
          </>
        )}
      </div>
      <button
        type="button"
        onClick={() => setMoreOpen((o) => !o)}
        className="flex w-fit items-center gap-1 border-0 bg-transparent p-0 text-[12px] text-[#6C9DFF]"
      >
        More details
        <svg width="10" height="6" viewBox="0 0 10 6" aria-hidden="true">
          <path d={moreOpen ? 'M1 5l4-4 4 4' : 'M1 1l4 4 4-4'} fill="none" stroke="#6C9DFF" strokeWidth="1.2" />
        </svg>
      </button>
      {moreOpen && (
        <div className="grid grid-cols-[95px_1fr_95px_1fr] items-start gap-x-2 gap-y-3">
          {DETAILS.map((d) => (
            <DetailField key={d.label} {...d} locked={locked} />
          ))}
        </div>
      )}
    </div>
  );
}

export function AuthorStep({ selectedTab, setSelectedTab }: { selectedTab: 1 | 2; setSelectedTab: (t: 1 | 2) => void }) {
  const kind = useStore(certificateKindStore);
  const keyFile = useStore(authorKeyFileStore);
  const keyPass = useStore(authorKeyPasswordStore);
  const keyCheck = useStore(authorKeyFileErrorStore);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-4">
      <KeySourceTabs
        title="Author Key"
        tab1Title="Create a new author key file"
        tab2Title="Import an existing author key file"
        selectedTab={selectedTab}
        setSelectedTab={setSelectedTab}
      />
      {kind === CertificateKind.Brevane && selectedTab === 1 && <AndroidKeyStoreOption />}
      <div className="h-px shrink-0 bg-[#DFE1E5]/15" />
      {selectedTab === 1 ? (
        <NewAuthorKeyForm />
      ) : (
        <KeyFileImportSection
          certType="author"
          keyFileLocation={keyFile}
          keyFilePass={keyPass}
          keyFilePassError={keyCheck}
          setKeyFileLocation={(p) => authorKeyFileStore.set(p)}
          setKeyFilePass={(p) => authorKeyPasswordStore.set(p)}
        />
      )}
    </div>
  );
}
